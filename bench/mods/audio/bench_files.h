// Input files of the audio benchmarks: espeak-ng speech repeated to a minute, at the rates the chain sees.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Makes speech48.wav (48 kHz stereo, as a capture device gives it) and speech16.wav (16 kHz
// mono, the wide-band codec's input) in folder; false when espeak-ng or sox fail.
inline bool MakeSpeechFiles(const std::string& folder)
{
    const std::string raw = folder + "/speech.wav";
    const std::string say =
        "espeak-ng -w '" + raw +
        "' 'Peer to peer conferences carry audio and video between the members of a group. "
        "Every packet carries a time code and a sequence number, so that each receiver puts "
        "them back in order, hides the lost ones and plays the voices in step with the "
        "pictures.' >/dev/null 2>&1";
    if (std::system(say.c_str()) != 0)
        return false;
    const std::string to48 =
        "sox -V1 '" + raw + "' -r 48000 -c 2 -b 16 '" + folder + "/speech48.wav' repeat 5";
    const std::string to16 =
        "sox -V1 '" + raw + "' -r 16000 -c 1 -b 16 '" + folder + "/speech16.wav' repeat 5";
    return std::system(to48.c_str()) == 0 && std::system(to16.c_str()) == 0;
}

// A fresh folder (pattern as for mkdtemp) holding the speech files; empty, after a message on
// stderr that names program and with the folder removed again, when that fails.
inline std::string MakeSpeechFolder(std::string pattern, const char* program)
{
    const char* folder = mkdtemp(&pattern[0]);
    if (folder != nullptr && MakeSpeechFiles(folder))
        return folder;
    if (folder != nullptr)
        std::system(("rm -rf '" + pattern + "'").c_str());
    std::fprintf(stderr, "%s: espeak-ng and sox are needed\n", program);
    return std::string();
}
