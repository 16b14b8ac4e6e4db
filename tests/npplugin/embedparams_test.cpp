// The EMBED attribute list: lookups by name in any letter case, first
// occurrence wins, value conversions, and building under failures.
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "embedparams.h"
#include "recording_browser.h"

namespace {

// Parallel name and value arrays as the browser hands them over.
struct Attributes {
    // These own the text; argn and argv point into it, so an Attributes must stay where it was
    // built.
    std::vector<std::string> names, values;
    std::vector<char*> argn, argv;

    Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        for (auto& p : pairs) {
            names.push_back(p.first);
            values.push_back(p.second);
        }
        // Pointers are taken only after every string is in place, since growing names can move a
        // short string's bytes.
        for (size_t i = 0; i < names.size(); ++i) {
            argn.push_back(names[i].data());
            argv.push_back(values[i].data());
        }
    }
    // Narrowed to int16, the count type the constructor takes.
    int16 count() const { return int16(argn.size()); }
    // The caller owns the returned list and must delete it.
    CEmbedParams* Build() { return new CEmbedParams(count(), argn.data(), argv.data()); }
};

class EmbedParamsTest : public BrowserTest {};

}  // namespace

TEST(LowerCaseAscii, OnlyTheLettersAToZChange) {
    // The literal is split so the escape \xFF does not swallow the following "09" as hex digits;
    // '@', '[', '`' and '{' sit just outside the two letter ranges, and \xC1 and \xDA differ from
    // 'A' and 'Z' only in the top bit.
    char text[] = "@AZ[`az{\x80\xC1\xDA\xFF" "09";
    LowerCaseAscii(text);
    EXPECT_STREQ(text, "@az[`az{\x80\xC1\xDA\xFF" "09");
}

TEST_F(EmbedParamsTest, LookupsInEveryCase) {
    Attributes page = {{"WIDTH", "100"},      {"width", "200"},        {"SRC", "Http://Host/Cam.QLX"},
                       {"ShowText", "true"},  {"IMG_EXPAND", "TRUE"},  {"TCP_PORT", " -5"},
                       {"CAM_NUM", "2x"},     {"IP_ADDR", ""},         {"FIXED_WIDTH", "abc"},
                       {"Width", "300"},      {"\xC9T", "high"},       {"a b", "spaced"}};
    CEmbedParams* params = page.Build();
    ASSERT_NE(params, nullptr);

    struct Row {
        const char* name;
        const char* string;  // GetString
        int32 integer;       // GetInt with default -99
        bool boolean;        // GetBool with default true
    };
    // Names are matched after folding A to Z to lower case, so WIDTH, width and Width are one name
    // and only the first stored value, 100, is ever returned.
    const Row rows[] = {
        {"width", "100", 100, false},  // the first of three spellings wins
        {"Width", "100", 100, false},
        {"WIDTH", "100", 100, false},
        {"wIdTh", "100", 100, false},
        {"src", "Http://Host/Cam.QLX", 0, false},  // the value keeps its case
        {"SRC", "Http://Host/Cam.QLX", 0, false},
        {"showtext", "true", 0, true},
        {"SHOWTEXT", "true", 0, true},
        {"img_expand", "TRUE", 0, false},
        {"tcp_port", " -5", -5, false},
        {"cam_num", "2x", 2, false},
        {"ip_addr", "", 0, false},  // stored but empty: 0, not the default
        {"fixed_width", "abc", 0, false},
        {"\xC9T", "high", -99, true},  // found below: the rest of the row is for absent names
        {"\xC9t", "high", 0, false},
        {"\xE9t", "", -99, true},  // bytes above 127 match only themselves
        {"A B", "spaced", 0, false},
        {"height", "", -99, true},  // not stored
        {"", "", -99, true},
        {"width ", "", -99, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(params->GetString(row.name), row.string);
        // This row's integer and boolean fields are not checked here; the lookup after the loop
        // checks how its stored value "high" converts.
        if (std::string(row.name) == "\xC9T") continue;
        EXPECT_EQ(params->GetInt(row.name, -99), row.integer);
        EXPECT_EQ(params->GetBool(row.name, true), row.boolean);
    }
    // A stored value that is not a number converts to 0, not to the default.
    EXPECT_EQ(params->GetInt("\xC9T", -99), 0);
    // A value stays at one address for the list's life.
    EXPECT_EQ(params->GetString("SRC"), params->GetString("src"));
    delete params;
}

TEST_F(EmbedParamsTest, NumbersAndTheTrueTest) {
    struct Row {
        const char* value;
        int32 integer;
        bool boolean;
    };
    const Row rows[] = {
        {"2x", 2, false},          {" -5", -5, false},       {"", 0, false},
        {"letters", 0, false},     {"+7", 7, false},         {"\t\n 12", 12, false},
        {"- 3", 0, false},         {"0x10", 0, false},       {"007", 7, false},
        {"2147483647", INT32_MAX, false},                    {"-2147483648", INT32_MIN, false},
        // past the 32-bit range the value stops at its ends
        {"99999999999999999999", INT32_MAX, false},          {"-4294967297", INT32_MIN, false},
        {"true", 0, true},         {"TRUE", 0, false},       {"True", 0, false},
        {"true ", 0, false},       {" true", 0, false},      {"truex", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("value \"") + row.value + "\"");
        Attributes page = {{"V", row.value}};
        CEmbedParams* params = page.Build();
        ASSERT_NE(params, nullptr);
        // 4242 appears in no row, so a default answer would show; leading whitespace and one sign
        // are allowed, digits are read in decimal, so "0x10" stops at its 0 and "- 3" gives 0.
        EXPECT_EQ(params->GetInt("v", 4242), row.integer);
        // The default passed is the opposite of the expected answer, so falling back to it would
        // fail; only the exact text "true" gives true.
        EXPECT_EQ(params->GetBool("v", !row.boolean), row.boolean);
        delete params;
    }
}

TEST_F(EmbedParamsTest, WithoutAttributesOnlyTheEmptyNameIsStored) {
    // Zero and negative counts alike mean no attributes.
    for (int16 count : {int16(0), int16(-1), int16(INT16_MIN)}) {
        SCOPED_TRACE(count);
        char* none[] = {nullptr};
        CEmbedParams* params = new CEmbedParams(count, none, none);
        ASSERT_NE(params, nullptr);
        EXPECT_STREQ(params->GetString("SRC"), "");
        EXPECT_EQ(params->GetInt("WIDTH", 360), 360);
        // The empty name is found with an empty value, giving 0 and false rather than the defaults
        // 7 and true.
        EXPECT_EQ(params->GetInt("", 7), 0);
        EXPECT_EQ(params->GetBool("", true), false);
        delete params;
    }
}

TEST_F(EmbedParamsTest, SortedInsertionsBuildChainsThatStillFind) {
    // 400 names stored in strictly rising, then strictly falling, order; every one must still be
    // found.
    for (bool descending : {false, true}) {
        std::vector<std::string> names, values;
        const int n = 400;
        for (int i = 0; i < n; ++i) {
            int k = descending ? n - 1 - i : i;
            char name[16];
            // k = 7 gives "N0007" with value "21"; the lookups below use the lower-case spelling
            // "n0007".
            std::snprintf(name, sizeof name, "N%04d", k);
            names.push_back(name);
            values.push_back(std::to_string(k * 3));
        }
        std::vector<char*> argn, argv;
        for (int i = 0; i < n; ++i) {
            argn.push_back(names[i].data());
            argv.push_back(values[i].data());
        }
        CEmbedParams* params = new CEmbedParams(int16(n), argn.data(), argv.data());
        ASSERT_NE(params, nullptr);
        for (int k = 0; k < n; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "n%04d", k);
            ASSERT_EQ(params->GetInt(name, -1), k * 3) << name;
        }
        // One past the last name is absent and gives the default.
        EXPECT_EQ(params->GetInt("n0400", -1), -1);
        delete params;
    }
}

TEST_F(EmbedParamsTest, NamesLongerThanTheWorkBufferAreLookedUpWhole) {
    // Names of 255, 256 and 304 bytes, at and past a 255-byte length.
    const std::string stem(255, 'K');
    Attributes page = {{stem.c_str(), "255"},
                       {(stem + "X").c_str(), "256"},
                       {(std::string(300, 'L') + "Tail").c_str(), "304"}};
    CEmbedParams* params = page.Build();
    ASSERT_NE(params, nullptr);
    struct Row {
        std::string name;
        int32 expected;
    };
    const Row rows[] = {
        {std::string(255, 'k'), 255},
        {std::string(255, 'k') + "x", 256},
        {std::string(255, 'K') + "Y", -1},  // shares the first 255 bytes only
        {std::string(300, 'l') + "TAIL", 304},
        {std::string(300, 'l') + "TAI", -1},
        {std::string(300, 'l') + "TAILS", -1},
        {std::string(5000, 'k'), -1},
    };
    // Only whole names match: a shared 255-byte prefix, a shorter or longer tail, or a 5000-byte
    // name all give -1.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.size());
        EXPECT_EQ(params->GetInt(row.name.c_str(), -1), row.expected);
    }
    // The caller's text is not lower-cased in place.
    std::string asked = std::string(300, 'L') + "Tail";
    EXPECT_STREQ(params->GetString(asked.c_str()), "304");
    EXPECT_EQ(asked, std::string(300, 'L') + "Tail");
    delete params;
}

TEST_F(EmbedParamsTest, NullEntriesAreSkippedOrStoredEmpty) {
    char a[] = "A", c[] = "C", d[] = "D", one[] = "1", two[] = "2", four[] = "4";
    // Index 1 has no name and index 2 no value: the nameless pair is skipped, so "2" is stored
    // nowhere, while C is stored with an empty value.
    char* argn[] = {a, nullptr, c, d};
    char* argv[] = {one, two, nullptr, four};
    CEmbedParams* params = new CEmbedParams(4, argn, argv);
    ASSERT_NE(params, nullptr);
    EXPECT_STREQ(params->GetString("a"), "1");
    EXPECT_STREQ(params->GetString("c"), "");  // a name without a value
    EXPECT_EQ(params->GetInt("c", 9), 0);
    EXPECT_STREQ(params->GetString("d"), "4");
    EXPECT_EQ(params->GetInt("", 7), 7) << "attributes were stored, so no empty node";
    delete params;

    // Missing arrays store nothing.
    params = new CEmbedParams(4, nullptr, argv);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->GetInt("a", 5), 5);
    delete params;
    params = new CEmbedParams(4, argn, nullptr);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->GetInt("a", 5), 5);
    delete params;
}

// Each allocation of the build refused in turn, then everything from it on:
// whatever was stored reads back right, the rest gives defaults, nothing leaks.
TEST_F(EmbedParamsTest, AllocationFailuresLeaveAUsableList) {
    // B and b are one name, so the duplicate path also runs under each refusal.
    Attributes page = {{"M", "10"}, {"B", "20"}, {"T", "30"}, {"b", "dup"}, {"A", "40"}};
    CEmbedParams* full = page.Build();
    // Allocations made by the one full build above.
    const int needed = browser.allocations;
    delete full;
    // The index arithmetic in the loop depends on this count of 16.
    ASSERT_EQ(needed, 1 + 5 * 3) << "the list, then name, value and node per attribute";

    for (bool onward : {false, true}) {
        // k runs 0 to 16; index 16 is past the build's last allocation, so that pass refuses
        // nothing and all five attributes are stored.
        for (int k = 0; k <= needed; ++k) {
            SCOPED_TRACE((onward ? "refused from allocation " : "refused allocation ") +
                         std::to_string(k));
            // Restarts numbering at 0 so k names an allocation of this build.
            browser.allocations = 0;
            onward ? browser.RefuseFrom(k) : browser.RefuseAllocation(k);
            CEmbedParams* params = page.Build();
            // Index 0 is the list object itself; refusing it makes the build give null.
            if (k == 0) {
                EXPECT_EQ(params, nullptr);
                continue;
            }
            ASSERT_NE(params, nullptr);
            // Attribute i takes allocations 1+3i to 3+3i; it is lost when one
            // of them is refused, and the first stored spelling of a name wins.
            std::map<std::string, std::string> stored;
            for (int i = 0; i < page.count(); ++i) {
                // Refusing only index 5 falls in 4 to 6 and loses B, so the later b supplies
                // "dup"; refusing from 5 on keeps only M, since every attribute from index 1 needs
                // an allocation at or after 5.
                bool lost = onward ? k <= 3 + 3 * i : (k >= 1 + 3 * i && k <= 3 + 3 * i);
                std::string name = page.names[i];
                LowerCaseAscii(name.data());
                // emplace keeps the first value for a name, matching first-spelling-wins.
                if (!lost) stored.emplace(name, page.values[i]);
            }
            // B is asked in upper case to check that folding still holds for whatever survived.
            for (const char* name : {"m", "b", "t", "a", "B"}) {
                std::string key = name;
                LowerCaseAscii(key.data());
                auto it = stored.find(key);
                if (it != stored.end()) {
                    EXPECT_EQ(params->GetString(name), it->second) << name;
                } else {
                    EXPECT_STREQ(params->GetString(name), "") << name;
                    EXPECT_EQ(params->GetInt(name, -1), -1) << name;
                }
            }
            // Either attributes were stored, or the empty node was refused as well.
            EXPECT_EQ(params->GetInt("", 7), 7);
            delete params;
            // Lost attributes and freed duplicates leave no browser block behind after delete.
            EXPECT_EQ(browser.LiveBlocks(), 0u);
        }
    }
    // Clears the refusal so later allocations succeed.
    browser.refuse = nullptr;
}

TEST_F(EmbedParamsTest, WithoutMemoryForTheEmptyNodeLookupsGiveDefaults) {
    // Index 0, the list, is allowed; every later allocation, including the empty-name node a build
    // without attributes stores, is refused.
    browser.RefuseFrom(1);
    CEmbedParams* params = new CEmbedParams(0, nullptr, nullptr);
    ASSERT_NE(params, nullptr);
    EXPECT_STREQ(params->GetString(""), "");
    EXPECT_EQ(params->GetInt("", 7), 7);
    EXPECT_EQ(params->GetBool("x", true), true);
    delete params;
}

TEST_F(EmbedParamsTest, DuplicatesFreeTheirCopiesAtOnce) {
    Attributes page = {{"X", "first"}, {"x", "second"}, {"X", "third"}};
    CEmbedParams* params = page.Build();
    ASSERT_NE(params, nullptr);
    // Each later spelling of x is dropped, so the first value stays.
    EXPECT_STREQ(params->GetString("x"), "first");
    // the list, and name, value and node of the one stored attribute
    EXPECT_EQ(browser.LiveBlocks(), 4u);
    delete params;
}
