#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace wp::test {

// The simulator's demo scenario without the events in its log and those it
// makes up by itself: a picture shows only the events its test adds.
inline std::string quietDemoScenario()
{
    QFile file(QStringLiteral(WP_DEMO_SCENARIO));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto scenario = nlohmann::json::parse(file.readAll().toStdString());
    scenario["event_interval_s"] = 0;
    scenario.erase("events");
    return scenario.dump();
}

// Saves a QImage or QPixmap as <name>.png under the build's screenshot folder.
template <typename Picture>
void saveScreenshotPicture(const Picture &picture, const char *name)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(WP_SCREENSHOT_DIR)));
    EXPECT_TRUE(picture.save(QStringLiteral(WP_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name))));
}

} // namespace wp::test
