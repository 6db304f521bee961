// The page's settings file and its description of the settings, built natively.

#include "web/StudioSession.h"

#include "fountain/SettingsReader.h"
#include "fountain/SettingsTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(StudioSettingsFile, ReadsBackToTheValuesItWasWrittenFrom) {
    constexpr double Largest = std::numeric_limits<double>::max();
    const Settings cases[] = {
        Settings{},
        Settings{-0.0, 5e-324, -Largest, Largest, 0.1 + 0.2, -1e-300, -1},
        Settings{1e21, 123456789.125, 1e-7, 7, -10, 2, std::numeric_limits<int32_t>::min()},
        Settings{0, 0, 0, 0, 0, 0, std::numeric_limits<int32_t>::max()},
    };
    for (const Settings& written : cases) {
        const std::string file = FormatSettingsFile(written);
        const Settings read = ReadSettingsText(file, Settings{11, 12, 13, 14, 15, 16, 17});
        for (const SettingDescription& setting : SettingsTable) {
            EXPECT_EQ(SettingValue(read, setting), SettingValue(written, setting))
                << setting.Name << " in\n"
                << file;
        }
    }
}

TEST(StudioSettingsList, CarriesEverySettingInTheTablesOrder) {
    const Settings written{-0.0, 5e-324, 1e300, 7.5, -10, 2, -123};
    const SettingsList list = ToSettingsList(written);
    for (size_t line = 0; line < SettingsTable.size(); ++line) {
        EXPECT_EQ(list[line], SettingValue(written, SettingsTable[line]))
            << SettingsTable[line].Name;
    }
    const Settings read = FromSettingsList(list);
    for (const SettingDescription& setting : SettingsTable) {
        EXPECT_EQ(SettingValue(read, setting), SettingValue(written, setting)) << setting.Name;
    }
    EXPECT_TRUE(std::signbit(read.Gravity));
}

TEST(StudioSettingsList, TheIntegerLineTakesAWholeNumberInItsRange) {
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    const struct {
        double Value;
        int32_t Expected;
    } cases[] = {
        {2, 2},
        {2.9, 2},
        {-2.9, -2},
        {2147483648.0, std::numeric_limits<int32_t>::max()},
        {-1e300, std::numeric_limits<int32_t>::min()},
        {Infinity, std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    const size_t styleLine =
        static_cast<size_t>(std::find_if(SettingsTable.begin(), SettingsTable.end(),
                                         [](const SettingDescription& s) {
                                             return s.Integer == &Settings::SpriteStyle;
                                         }) -
                            SettingsTable.begin());
    ASSERT_LT(styleLine, SettingsTable.size());
    for (const auto& c : cases) {
        SettingsList list = ToSettingsList(Settings{});
        list[styleLine] = c.Value;
        EXPECT_EQ(FromSettingsList(list).SpriteStyle, c.Expected) << c.Value;
    }
}

TEST(StudioSettingsTable, DescribesEverySettingInFileOrder) {
    const std::string json = SettingsTableJson();
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.back(), ']');
    size_t from = 0;
    for (const SettingDescription& setting : SettingsTable) {
        const size_t at = json.find(std::string("{\"name\":\"") + setting.Name + "\"", from);
        ASSERT_NE(at, std::string::npos) << setting.Name;
        from = at + 1;
    }
    EXPECT_NE(
        json.find("{\"name\":\"SpriteStyle\",\"kind\":\"integer\",\"shipped\":\"2\",\"value\":"
                  "2,\"remark\":\"sprite style, 0 to 3\",\"min\":0,\"max\":3,\"step\":1,"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("\"meaning\":\"Added to each particle's downward speed"),
              std::string::npos);
}

} // namespace
