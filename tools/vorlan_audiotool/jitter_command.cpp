// jitter: packets with seeded delays and losses through a speaker stream on a simulated clock.
#include <cstdio>

#include "audio_tool_commands.h"

int RunJitter(const JitterOptions&)
{
    std::fprintf(stderr, "vorlan-audiotool: jitter is not available in this build\n");
    return 1;
}
