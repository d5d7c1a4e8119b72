#pragma once

#include <memory>

// The short sound of a new server event. The main window plays it through
// this interface so tests can count what would be heard.
// Threads: main thread only.
namespace wp::ui {

class AlertSound {
public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;

    // The program's own alert through the default audio output; silent on a
    // machine without one.
    static std::shared_ptr<AlertSound> makeDefault();

protected:
    AlertSound() = default;
    AlertSound(const AlertSound &) = default;
    AlertSound &operator=(const AlertSound &) = default;
};

} // namespace wp::ui
