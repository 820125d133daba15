#pragma once

#include "displays/CurveEditor.h"
#include "displays/EqualizerBand.h"
#include "displays/EqualizerResponses.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Axis;

/** The equaliser display: a CurveEditor that shows and edits a table of equaliser bands. It draws
    the combined response (and the left, right and side sums where bands act on those channels), the
    selected band's own response and a handle per band, plus bandwidth, slope and resonance handles
    for the selected band, over a logarithmic frequency and a linear gain grid; optionally a piano
    keyboard along the bottom that snaps the selected band to semitones.

    The curves come from the engine's band designers (EqualizerResponses) and are recomputed when a
    band, the ranges, the size or the colours change, never while painting. The editor never sets
    a band's solo or bypassed flag itself: it asks its listeners, who store the band again.

    Message thread only; every update allocates. @see EqualizerBand, EqualizerResponses, CurveEditor */
class EqualizerCurveEditor : public CurveEditor
{
public:
    enum ColourIds
    {
        bandCurveColourId = 0x2001400, ///< the line of the main sum
        curveColourId = 0x2001401      ///< the fill under every channel sum
    };

    /** Band ids lie in 0 to maximumBandId; the selected band's extra handles have the ids below, and
        handles from firstForeignHandle up belong to the owner. */
    static constexpr int maximumBandId = 8190;
    enum HandleIds
    {
        lowerBandwidthHandle = 8192,
        upperBandwidthHandle = 8193,
        lowerSlopeHandle = 8194,
        upperSlopeHandle = 8195,
        resonanceHandle = 8196,
        firstForeignHandle = 12287
    };

    enum CurveIds
    {
        selectedBandCurve = 4096,
        leftSumCurve = 4097, ///< the sums follow in the order of EqualizerResponses::Group
        rightSumCurve = 4098,
        sideSumCurve = 4099,
        mainSumCurve = 4100,
        nyquistCurve = 65520 ///< the shaded zone above half the sample rate
    };

    /** The steepest slope (dB per octave) that a slope handle sets, where it reaches the band's edge. */
    static constexpr float maximumHandleSlope = 96.0f;

    /** Hears of every band edit. Each notification goes to the listeners from the last added to the
        first; a listener may remove itself or others during a call. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A band's values changed. After a drag, wheel step or semitone snap the editor stores the
            record as the listeners leave it (a listener may correct it); from setBand it is a copy. */
        virtual void bandChanged(EqualizerCurveEditor* editor, int id, EqualizerBand& band);
        virtual void bandDoubleClicked(EqualizerCurveEditor* editor, int id);
        /** The selected band changed. */
        virtual void bandSelected(EqualizerCurveEditor* editor, int id);
        /** On empty space, at a frequency in Hz and a gain in dB. */
        virtual void backgroundDoubleClicked(EqualizerCurveEditor* editor, float frequency, float gain);
        /** Asks to give the selected band these flags. */
        virtual void bandFlagsChanged(EqualizerCurveEditor* editor, bool solo, bool bypassed);
        /** Brackets a wheel change of a band: starting before it, not starting after it. */
        virtual void bandGesture(bool starting, EqualizerCurveEditor* editor, int id);
    };

    EqualizerCurveEditor();
    ~EqualizerCurveEditor() override;

    /** Ignores null and listeners already added; a listener that is also a CurveEditor::Listener is
        added to that list too. Not owned. (These hide CurveEditor's own, so that an owner that is
        both kinds of listener registers through one call.) */
    void addListener(Listener* listener);
    /** Removes the listener from both lists. */
    void removeListener(Listener* listener);

    /** Stores a band and tells the listeners, unless it equals the stored one. The first band that is
        not off becomes the selected band when none is. Updates handles, curves and the readout; no
        repaint. */
    void setBand(int id, const EqualizerBand& band);
    /** A copy of the band, or the default record. */
    EqualizerBand getBand(int id) const;
    bool hasBand(int id) const;
    /** The selected band's id, or -1. */
    int getSelectedBand() const { return selectedBand; }

    /** The vertical range in dB; no repaint. A range that is not min < max (finite) is refused. */
    void setGainRange(float min, float max);
    /** The horizontal (logarithmic) range in Hz; repaints. A range that is not 0 < min < max
        (finite) is refused. */
    void setFrequencyRange(float min, float max);

    /** True (the default): bands without gain get 24-pixel triangles at the top edge and slope
        handles are triangles; false: 12-pixel squares at mid-height and arrows. */
    void setEdgeHandles(bool useEdgeHandles);
    /** Shows the selected band's resonance handle (shelves and passes). */
    void setResonanceHandleEnabled(bool enabled);
    /** Draws the keyboard along the bottom, where a press snaps the selected band to a semitone. */
    void setNoteStripEnabled(bool enabled);
    /** When positive, frequencies above half of it are shaded. */
    void setSampleRate(double newSampleRate);
    /** Axes that get gain and level labels; not owned, null for none. */
    void setGainAxis(Axis* axis);
    void setLevelAxis(Axis* axis);

    /** "%.1f Hz" with the nearest note name and octave after it ("440.0 Hz (A4)"); none below A0. */
    juce::String formatFrequency(float hz) const;

    /** Recompute the grid (and the axes' labels), the handles, the curves and the shaded zone. */
    void updateGrid();
    void updateHandles();
    void updateCurves();
    void updateNyquistZone();

    // juce::Component
    void paint(juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged(const juce::ModifierKeys& mods) override;

protected:
    // CurveEditor
    void pointMoved(int id, CurvePoint& point) override;
    void selectPoint(int id) override;
    void pointDoubleClicked(int id, const CurvePoint& point) override;
    void backgroundDoubleClicked(const juce::Point<float>& position) override;
    void getReadoutText(const juce::Point<float>& position, juce::String& text) override;

    /** Sets the readout text for the current handle (frequency and gain, bandwidth, slope or
        resonance of the selected band). */
    virtual void updateInfoText();

private:
    template <typename Callback>
    void notifyListeners(Callback&& callback);

    bool isBand(int id) const { return id >= 0 && id <= maximumBandId && bands.contains(id); }
    void selectBand(int id);
    void moveBandHandle(int id, CurvePoint& point);
    void moveExtraHandle(int id, CurvePoint& point);
    void snapToSemitone(float pixelX);
    void updateGainLabels(Axis* axis, float min, float max, int steps);
    void paintNoteStrip(juce::Graphics& g);

    /** Normalised positions of frequencies (Hz) and gains (dB), and back. */
    float frequencyToX(float frequency) const;
    float xToFrequency(float x) const;
    float gainToY(float gain) const;
    float yToGain(float y) const;

    bool edgeHandles = true;
    bool resonanceHandleEnabled = false;
    juce::Array<Listener*> listeners;
    int selectedBand = -1;
    double sampleRate = 0.0;
    float gainMin = -10.0f;
    float gainMax = 10.0f;
    /** The range of the level axis's labels. */
    const float levelMin = -90.0f;
    const float levelMax = 0.0f;
    float frequencyMin = 20.0f;
    float frequencyMax = 20000.0f;
    /** The normalised width of 9 pixels, by which the bandwidth and slope handles stand off. */
    float handleOffset = 0.0f;
    /** The spacing of the horizontal grid lines, normalised. */
    const float gainGridStep = 1.0f / 12.0f;
    Axis* gainAxis = nullptr;
    Axis* levelAxis = nullptr;
    bool noteStripEnabled = false;
    /** The pitch of A4, for note names and the keyboard. */
    const float referenceFrequency = 440.0f;
    const bool frequencyGridEnabled = true;
    /** The selected band as it was at the last mouse press, and its id (-1 when that press was on
        the keyboard or with no band selected). */
    EqualizerBand pressedBand;
    int pressedBandId = -1;
    juce::HashMap<int, EqualizerBand> bands;
    EqualizerResponses responses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqualizerCurveEditor)
};
