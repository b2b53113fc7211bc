// The text of a settings file made fit for the toolkit's parser: decoding, malformed lines, repeats.
#pragma once

#include <string>

// Decodes the file's bytes as the toolkit's automatic conversion does (a byte-order mark
// names the encoding; otherwise UTF-8, else Latin-1) into UTF-8 text. False for bytes
// that are no text at all: a zero byte, or wide text that does not convert.
bool DecodeText(const std::string& bytes, std::string* text);

// Keeps the well-formed lines; counts the dropped ones and the entries kept.
std::string DropMalformedLines(const std::string& text, int* dropped, int* entries);

// Gives every group one block and every entry one line, as a hand-edited file may repeat
// them and the toolkit then loses group lines when it writes the file again. A repeated
// entry keeps the last value, the one the toolkit reads; a file without repetitions is
// returned unchanged.
std::string MergeRepeatedEntries(const std::string& text, int* repeated);
