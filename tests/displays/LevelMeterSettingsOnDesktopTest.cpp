// The meter's settings window as a user meets it: the settings button opens it, OK applies what was
// chosen, Cancel nothing, and a meter deleted with its window open takes the window with it.

#include "displays/LevelMeter.h"
#include "editor/DarkTheme.h"

#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"
#include "support/ScopedDefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// SetUp skips the test where there is no display, because the settings window opens on the
// desktop; the meter is made only after that check has passed.
class LevelMeterSettingsOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        meter = std::make_unique<LevelMeter>();
        meter->setSize(150, 320);
    }

    /** Clicks the settings button and returns the window it opened. */
    PropertyEditor& open()
    {
        // triggerClick posts its click as a message, so the window can be looked up only after the
        // pending messages have been dispatched.
        meter->getSettingsButton().triggerClick();
        dispatchPendingMessages();
        auto* window = meter->getSettingsWindow();
        EXPECT_NE(window, nullptr);
        return *window;
    }

    static void click(PropertyEditor& window, const char* id)
    {
        dynamic_cast<juce::Button*>(window.findChildWithID(id))->triggerClick();
        dispatchPendingMessages();
    }

    // The scale is the first row of the window, and its combo box takes the mode value as the item
    // id for the K scales chosen below.
    static juce::ComboBox& scaleChoice(PropertyEditor& window)
    {
        return *dynamic_cast<juce::ComboBox*>(window.getRows().front()->getEditorComponent());
    }

    // Members are destroyed in reverse order: the meter goes first, then the default look, and
    // last the theme that the default look refers to.
    DarkTheme theme;
    ScopedDefaultLookAndFeel defaultLook{theme};
    std::unique_ptr<LevelMeter> meter;
};

TEST_F(LevelMeterSettingsOnDesktop, OkAppliesTheChoicesAndClosesTheWindow)
{
    auto& window = open();
    writeSnapshot(window.createComponentSnapshot(window.getLocalBounds()), "level-meter-settings");
    EXPECT_TRUE(window.isCurrentlyModal());
    EXPECT_EQ(window.getName(), "Analyzer Settings");
    EXPECT_EQ(window.getRows().size(), 6u);
    EXPECT_EQ(scaleChoice(window).getText(), "Digital full-scale");

    // The second click must lead back to the same object, so the reference in window stays good
    // for the steps that follow.
    meter->getSettingsButton().triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ(meter->getSettingsWindow(), &window) << "one window at a time";

    scaleChoice(window).setSelectedId(LevelMeterModes::K20, juce::dontSendNotification);
    click(window, "okButton");
    EXPECT_EQ(meter->getSettingsWindow(), nullptr);
    EXPECT_EQ(meter->getMeterMode(), LevelMeterModes::K20);
    // Only the scale was chosen, yet the threshold moves from its initial -100 dB to -20 dB,
    // because OK applies the stored values of the untouched rows too.
    EXPECT_EQ(meter->getScaleThreshold(), -20.0f) << "the other settings applied with it";
    EXPECT_EQ(meter->getLowLevelScale(), 0.25f);
}

TEST_F(LevelMeterSettingsOnDesktop, CancelKeepsTheSettings)
{
    auto& window = open();
    scaleChoice(window).setSelectedId(LevelMeterModes::K12, juce::dontSendNotification);
    click(window, "cancelButton");
    EXPECT_EQ(meter->getSettingsWindow(), nullptr);
    EXPECT_EQ(meter->getMeterMode(), LevelMeterModes::DigitalFullScale);
    EXPECT_EQ(meter->getScaleThreshold(), -100.0f) << "nothing applied";
}

TEST_F(LevelMeterSettingsOnDesktop, AMeterDeletedWithItsWindowOpenTakesTheWindow)
{
    open();
    // Messages still queued for the meter or its window are dispatched after the deletion, so the
    // count of modal components is taken once they have run.
    meter.reset();
    dispatchPendingMessages();
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

} // namespace
