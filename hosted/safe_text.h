// Text from files and command lines made safe for where the hosted
// programs put it: messages (to any terminal) and JSON documents.
#pragma once

#include <string>
#include <string_view>

namespace hosted {

// A name or path as a message shows it, wherever the message goes: control
// characters (C0, DEL and C1) and bytes that are not valid UTF-8 become "?".
std::string message_text(std::string_view text);

// Text whose bytes are not valid UTF-8 made so, with U+FFFD for each byte
// that does not belong to a valid sequence.
std::string valid_utf8(std::string_view text);

// UTF-8 text (made valid as valid_utf8 does) as a JSON string, with its
// quotes.
std::string json_string(std::string_view text);

}  // namespace hosted
