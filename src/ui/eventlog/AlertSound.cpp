#include "ui/eventlog/AlertSound.h"

#include "ui/common/UiSounds.h"

#include <QSoundEffect>

namespace wp::ui {

namespace {

class SoundEffectAlert : public AlertSound {
public:
    // Loaded at once, so the first alert does not wait for the file.
    SoundEffectAlert() { effect_.setSource(alertSoundUrl()); }

    // An effect that is still loading plays once loaded.
    void play() override { effect_.play(); }

private:
    QSoundEffect effect_;
};

} // namespace

std::shared_ptr<AlertSound> AlertSound::makeDefault()
{
    return std::make_shared<SoundEffectAlert>();
}

} // namespace wp::ui
