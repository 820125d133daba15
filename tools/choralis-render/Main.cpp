// choralis-render: processes a WAV file through the built plug-in, loaded the way a host loads it,
// and reports the processor time it took per second of audio.

#include "tools/hosting/HostedPlugin.h"
#include "tools/hosting/WavFile.h"

#include <iostream>

namespace
{

constexpr const char* usage =
    "usage: choralis-render [--plugin <bundle>] [--block <samples>] [--bypass] <input.wav> <output.wav>\n"
    "                       [<ParameterName>=<value> ...]\n"
    "  Processes input.wav through the plug-in and writes 32-bit float output.wav.\n"
    "  --plugin  the plug-in bundle (default: the one this build made)\n"
    "  --block   block size in samples (default 512)\n"
    "  --bypass  process with the host's bypass switched on\n"
    "  Values are in the parameter's own terms, e.g. DryLevel=-6 or BypassDry=On: a number in the\n"
    "  parameter's range (without its unit), or for a switch On, Off, 1 or 0.\n";

/** The host's program parameter: it loads a preset. */
constexpr const char* programParameter = "Program";

// Filled by parseOptions before JUCE is initialised and only read by render. The strings in
// parameters stay unparsed until the plug-in is loaded, because only its own parameters tell which
// values they take.
struct Options
{
    juce::File bundle{CHORALIS_DEFAULT_BUNDLE};
    int blockSize = 512;
    bool bypassed = false;
    juce::File input;
    juce::File output;
    juce::StringPairArray parameters;
    // Holds the order in which names were given, for setting them one after another. A name given
    // twice keeps its first place but takes its last value.
    juce::StringArray parameterOrder;
};

// Returns false for arguments that don't fit the usage text; options may then be partly filled and
// must not be used. For "in.wav out.wav DryLevel=-6 Program=2" the order ends up as Program,
// DryLevel.
bool parseOptions(const juce::StringArray& args, Options& options)
{
    // The first two arguments that are not options are the paths, even if they contain an equals
    // sign; assignments are recognised only after both.
    juce::StringArray files;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // An option given last, without its value, fails this test and is refused below with the
        // other arguments that start with a dash.
        if (arg == "--plugin" && i + 1 < args.size())
            options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile(args[++i]);
        else if (arg == "--block" && i + 1 < args.size())
        {
            // Text that does not start with a number reads as 0 and is refused here. Zero must not
            // get through, since process advances by the block size and would never finish.
            options.blockSize = args[++i].getIntValue();
            if (options.blockSize <= 0)
                return false;
        }
        else if (arg == "--bypass")
            options.bypassed = true;
        else if (arg.startsWith("-"))
            return false;
        else if (files.size() < 2)
            files.add(arg);
        else if (arg.containsChar('='))
        {
            // Splitting at the first equals sign lets a value contain further ones: "A=b=c" gives
            // A the value "b=c".
            const auto name = arg.upToFirstOccurrenceOf("=", false, false);
            options.parameters.set(name, arg.fromFirstOccurrenceOf("=", false, false));
            options.parameterOrder.addIfNotAlreadyThere(name);
        }
        else
            return false;
    }
    // A program sets every parameter: it goes first, so that the others given with it change its values.
    if (options.parameterOrder.contains(programParameter))
    {
        options.parameterOrder.removeString(programParameter);
        options.parameterOrder.insert(0, programParameter);
    }
    if (files.size() != 2)
        return false;
    // getChildFile resolves relative paths against the working directory and takes an absolute
    // path as it is.
    options.input = juce::File::getCurrentWorkingDirectory().getChildFile(files[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile(files[1]);
    return true;
}

// Returns the exit status: 0 when the output was written, 1 with a message on the error stream
// otherwise. The output file is touched only after all processing, so an earlier failure leaves an
// existing one alone.
int render(const Options& options)
{
    juce::String reason;
    auto input = velk::tools::WavFile::read(options.input, &reason);
    if (!input)
    {
        std::cerr << "cannot read " << options.input.getFullPathName() << " as WAV: " << reason << "\n";
        return 1;
    }
    // Checked before loading because prepare returns nothing, so a rate the plug-in cannot run at
    // would not show up as an error later.
    if (input->sampleRate < velk::tools::HostedPlugin::lowestSampleRate ||
        input->sampleRate > velk::tools::HostedPlugin::highestSampleRate)
    {
        std::cerr << "cannot render " << options.input.getFullPathName() << ": its sample rate, "
                  << juce::roundToInt(input->sampleRate) << " Hz, is outside the plug-in's "
                  << velk::tools::HostedPlugin::lowestSampleRate << " to "
                  << velk::tools::HostedPlugin::highestSampleRate << " Hz\n";
        return 1;
    }

    juce::String error;
    auto plugin = velk::tools::HostedPlugin::load(options.bundle, error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load the plug-in: " << error << "\n";
        return 1;
    }

    const int channels = input->samples.getNumChannels();
    if (!plugin->setChannelCount(channels))
    {
        std::cerr << "the plug-in does not accept " << channels << " channels\n";
        return 1;
    }

    auto& instance = plugin->getInstance();
    for (const auto& name : options.parameterOrder)
    {
        // Looked up separately so that a failure below can tell an unknown name, which gets the
        // list of parameters, from a refused value. After a success it cannot be null, as
        // setParameterFromText finds it the same way.
        auto* const parameter = plugin->findParameter(name);
        if (!plugin->setParameterFromText(name, options.parameters[name], error))
        {
            std::cerr << error;
            if (parameter == nullptr)
            {
                std::cerr << "; the plug-in's parameters are:\n";
                for (auto* listed : instance.getParameters())
                    std::cerr << "  " << listed->getName(1024) << "\n";
            }
            else
                std::cerr << "\n";
            return 1;
        }
        // Prints the value as the plug-in now reports it, not the text that was typed.
        std::cout << name << " = " << parameter->getText(parameter->getValue(), 1024) << "\n";
    }

    plugin->prepare(input->sampleRate, options.blockSize);
    auto& audio = input->samples;
    // Processing is in place: from here on audio holds the output that is written below.
    const double cpuSeconds = plugin->process(audio, options.blockSize, options.bypassed);
    instance.releaseResources();

    if (!velk::tools::WavFile::write(options.output, audio, input->sampleRate))
    {
        std::cerr << "cannot write " << options.output.getFullPathName() << "\n";
        return 1;
    }

    // An empty file gives 0 seconds, hence the guard in the division below. For example, 96000
    // samples at 48000 Hz are 2 s, and 0.01 s of processor time then prints as 5.000 ms.
    const double audioSeconds = audio.getNumSamples() / input->sampleRate;
    std::cout << "CPU time per second of audio: "
              << juce::String(audioSeconds > 0.0 ? 1000.0 * cpuSeconds / audioSeconds : 0.0, 3) << " ms ("
              << juce::String(audioSeconds, 3) << " s of audio, " << channels << " channels at "
              << juce::String(input->sampleRate, 0) << " Hz in blocks of " << options.blockSize
              << " samples)\n";
    return 0;
}

} // namespace

// Exit status 2 means wrong arguments; 0 and 1 come from render.
int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::CharPointer_UTF8(argv[i]));

    Options options;
    if (!parseOptions(args, options))
    {
        std::cerr << usage;
        return 2;
    }

    // Must exist before the plug-in is loaded and outlive it; render destroys its plug-in before
    // returning, so this goes last.
    const juce::ScopedJuceInitialiser_GUI juce;
    return render(options);
}
