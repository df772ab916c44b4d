/*
 * Checks that the JSON reader accepts text nested up to its depth limit and hands back a discarded
 * value for anything deeper or malformed. Two small builders produce deep and wide texts, and each
 * one goes through both the order-keeping parser and the plain one, which must agree.
 */
#include <string>

#include <QByteArray>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "utilvano/utils/json_reader.h"

namespace {

// With two levels of square brackets the result is [[1]]; an opening text that carries a key gives
// nested objects in the same way.
std::string nested(int levels, const std::string& open, const std::string& close, const std::string& inner = "1")
{
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

// Depth stays at three (array, object, array) however many items are asked for, which separates
// size from nesting.
std::string wide(int items)
{
    std::string text = "[";
    for (int i = 0; i < items; ++i) text += i ? ",{\"k\":[1]}" : "{\"k\":[1]}";
    return text + "]";
}

}  // namespace

// Depth counts containers, whatever their kind; brackets inside strings are text. Past the limit
// the value is refused whole, never cut down to what fits.
TEST(JsonReader, RefusesValuesNestedPastTheLimitAndReadsEverythingUpToIt)
{
    const struct {
        const char* name;
        std::string text;
        bool read;
    } cases[] = {
        {"arrays at the limit", nested(JsonReader::maxDepth, "[", "]"), true},
        {"arrays one past the limit", nested(JsonReader::maxDepth + 1, "[", "]"), false},
        {"objects at the limit", nested(JsonReader::maxDepth, "{\"a\":", "}"), true},
        {"objects one past the limit", nested(JsonReader::maxDepth + 1, "{\"a\":", "}"), false},
        {"mixed, one past the limit", "{\"data\":" + nested(JsonReader::maxDepth, "[", "]") + "}", false},
        {"a hundred thousand levels", "{\"data\":" + nested(100000, "[", "]", "") + "}", false},
        {"brackets inside a string", "[\"" + std::string(100000, '[') + "\"]", true},
        {"wide but shallow", wide(20000), true},
        {"not JSON", "{\"a\":", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::ordered_json ordered = JsonReader::parse(c.text);
        EXPECT_EQ(!ordered.is_discarded(), c.read);
        EXPECT_EQ(!JsonReader::parsePlain(QByteArray::fromStdString(c.text)).is_discarded(), c.read);
        // Writing the value out and reading it again must give an equal value, so accepted text
        // also survives its own output, including the string full of brackets.
        if (c.read) EXPECT_EQ(JsonReader::parse(ordered.dump()), ordered);
    }
}
