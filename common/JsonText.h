// A JSON value as one line of text, for batch and export output.
#pragma once

#include <string>

// Strings in the output carry what the user's files, names and boxes hold,
// which need not be UTF-8 (a file name is any bytes; a measurement file may be
// in a legacy encoding). A byte sequence that is not UTF-8 is written as
// U+FFFD instead of failing the whole output. Works for every nlohmann json
// flavour (json, ordered_json).
template <class TJson>
std::string JsonText(const TJson& value)
{
    return value.dump(-1, ' ', false, TJson::error_handler_t::replace);
}
