// Feeds a peer's chat text, as any bytes, to the markup reader and the line a record makes:
// nothing crashes or hangs, the shown text is never longer than the input, and a text the
// send step made of any input shows that input again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gui/chat/chat_line.h"
#include "gui/chat/chat_markup.h"
#include "gui/chat/chat_send.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string shown = ChatMarkupToText(text);
    if (shown.size() > text.size())
        abort();

    ChatMessage record;
    record.senderId = size;
    record.text = text;
    record.forename = text.substr(0, 80);
    const ChatLineTexts texts{[](const std::string& key) { return key; },
                              [](const std::string& f, const std::string& s, const std::string&)
                              { return f + s; }};
    const ChatLine line = RenderChatLine(record, ChatLineSettings{}, texts);
    if (line.text.find('\x1b') != std::string::npos || line.name.find('\n') != std::string::npos)
        abort();

    // What the user typed comes back unchanged (only the end's line breaks and the cut differ).
    const std::string sent = PrepareChatSendText(text);
    std::string typed = text;
    if (typed.size() <= kMaxChatInputChars)
    {
        while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r'))
            typed.pop_back();
        if (ChatMarkupToText(sent) != typed)
            abort();
    }
    return 0;
}
