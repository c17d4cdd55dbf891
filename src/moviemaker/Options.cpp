/*
 * Turns the command line into an Options value, or throws Refusal with the reason. ParseOptions
 * first looks for a request for help or the version, then reads the command, then walks the other
 * arguments once, and last checks what depends on several of them. It looks at no file; whether
 * the output and the playlist can be written is for CheckTargets. HelpText states defaults and
 * ranges by hand, so a change to one has to be made there too.
 */
#include "Options.h"

#include <limits>

#include "Refusal.h"
#include "runtime/IntegerText.h"

namespace moviemaker {
namespace {

// Both bounds are allowed values: with 0 to 100, "100" passes and "101" is refused, as is text
// that does not read as a number.
int IntegerIn(const std::string& option, const std::string& text, int low, int high) {
    const runtime::DecimalReading reading = runtime::ReadDecimal(text);
    if (reading.outcome != runtime::DecimalReading::kValue || reading.value < low || reading.value > high)
        throw Refusal(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                      ", not '" + text + "'");
    return reading.value;
}

// Options of one command only, named for the refusal.
const char* CommandOf(const std::string& option) {
    for (const char* o : {"--step-ms", "--hold-ms", "--static"})
        if (option == o) return "text";
    for (const char* o :
         {"--fit", "--crop", "--stretch", "--threshold", "--invert", "--dither", "--rows", "--duration-ms"})
        if (option == o) return "image";
    // Options of both commands and unknown ones alike; ParseOptions refuses the unknown ones at
    // the end of its chain.
    return nullptr;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options o;
    // Help and version win over faulty arguments: "text --bogus --help" gives help. This pass does
    // not know which words are values, so "--title --help" asks for help as well, while
    // "--title=--help" sets a title.
    for (const std::string& a : arguments) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") return o;
        if (a == "--version") {
            o.command = Options::Command::Version;
            return o;
        }
    }
    // Comes after the pass above, so that --help needs no command, and before arguments[0], which
    // needs an element.
    if (arguments.empty()) throw Refusal("no command: text or image (--help tells more)");
    const std::string& command = arguments[0];
    if (command == "text") o.command = Options::Command::Text;
    else if (command == "image") o.command = Options::Command::Image;
    else throw Refusal("unknown command '" + command + "': text or image (--help tells more)");

    std::vector<std::string> positional;
    bool optionsEnded = false;
    // The placement field holds Fit from the start, so it cannot tell whether an option set it.
    bool placementGiven = false;
    // Kept apart from o.replay, where --replay 0 would look like the default.
    bool nameOrReplay = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // A lone "-" and an empty argument count as positional; the size test also keeps a[0] off
        // an empty string.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string option = a;
        std::optional<std::string> inlineValue;
        // Splits long options at the first "=": "--title=a=b" gives the value "a=b", and
        // "--title=" an empty one, which still counts as given. "-o=x" stays whole and ends up as
        // an unknown option.
        if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            option = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        // Ahead of reading any value, so that a misplaced option is refused for that and not for
        // its value.
        if (const char* owner = CommandOf(option); owner && command != owner)
            throw Refusal(option + " belongs to the " + owner + " command");
        // Takes the next argument whatever it looks like, even with a leading "-". Moving i on
        // keeps the loop from reading it again as an option, so a branch may call this once at
        // most.
        const auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= arguments.size()) throw Refusal(option + " needs a value");
            return arguments[++i];
        };
        const auto flag = [&] {
            if (inlineValue) throw Refusal(option + " takes no value");
        };
        // An option given twice keeps its last value; only the placements below refuse a second
        // one.
        if (option == "-o" || option == "--output") o.output = value();
        else if (option == "--force") flag(), o.force = true;
        else if (option == "--title") o.title = value();
        else if (option == "--add-to") o.addTo = value();
        else if (option == "--name") o.name = value(), nameOrReplay = true;
        else if (option == "--replay")
            o.replay = IntegerIn(option, value(), 0, std::numeric_limits<int>::max()), nameOrReplay = true;
        else if (option == "--step-ms") o.step_ms = IntegerIn(option, value(), 1, kMaxOptionMs);
        else if (option == "--hold-ms") o.hold_ms = IntegerIn(option, value(), 0, kMaxOptionMs);
        else if (option == "--static") flag(), o.still = true;
        else if (option == "--fit" || option == "--crop" || option == "--stretch") {
            flag();
            // Refuses a repeat of the same option too, such as --fit --fit.
            if (placementGiven) throw Refusal("--fit, --crop and --stretch exclude each other");
            placementGiven = true;
            o.image.placement = option == "--fit"    ? Placement::Fit
                                : option == "--crop" ? Placement::Crop
                                                     : Placement::Stretch;
        } else if (option == "--threshold") o.image.threshold_percent = IntegerIn(option, value(), 0, 100);
        else if (option == "--invert") flag(), o.image.invert = true;
        else if (option == "--dither") flag(), o.image.dither = true;
        else if (option == "--rows") {
            // Compared as text, so "05" is refused although it is the number 5.
            const std::string v = value();
            if (v != "5" && v != "8") throw Refusal("--rows takes 5 or 8, not '" + v + "'");
            o.image.rows = v == "5" ? 5 : 8;
        } else if (option == "--duration-ms") o.duration_ms = IntegerIn(option, value(), 1, kMaxOptionMs);
        else throw Refusal("unknown option '" + option + "' (--help tells more)");
    }

    if (o.output.empty()) throw Refusal("no output file: -o FILE");
    // Checked after the loop, since --name may stand before --add-to.
    if (nameOrReplay && !o.addTo) throw Refusal("--name and --replay belong to --add-to");
    if (o.command == Options::Command::Text) {
        if (positional.size() != 1)
            throw Refusal("text takes one TEXT (quote it when it holds blanks), not " +
                          std::to_string(positional.size()));
        o.text = positional[0];
        // Zero is fine for a scroller, but would leave a still movie no duration at all. It waits
        // until here because --static may follow --hold-ms; when --hold-ms is missing,
        // TextMovieFrames puts in 1000.
        if (o.still && o.hold_ms && *o.hold_ms == 0)
            throw Refusal("--hold-ms takes a whole number from 1 to " + std::to_string(kMaxOptionMs) +
                          " with --static, not '0'");
    } else {
        if (positional.empty()) throw Refusal("image takes one FILE at least");
        // In the order given, which matters to MovieTitle: it takes the first one's name.
        o.images = positional;
    }
    return o;
}

std::string HelpText() {
    // A raw string, printed as it stands: a closing parenthesis directly followed by a double
    // quote would end it early.
    return R"(Usage: led-matrix-movie text TEXT -o MOVIE [options]
       led-matrix-movie image FILE... -o MOVIE [options]
Writes an LED-matrix movie (18 x 8, for led-matrix-player) from a text or from
pictures, and can add it to a playlist.

text: the text in a font five pixels high (rows 0 to 4), scrolling in at the
right edge and out at the left, one column per frame. A TEXT that starts with
"-" goes after "--": text -o minus.xml -- "-20 %".
  --step-ms N       each frame's duration (default 80); the player adds about
                    36 ms to every frame (18 columns, each lit 1 ms and dark 1 ms)
  --hold-ms N       show the frame where the text starts at column 0, or is
                    centred when it fits, N ms (default 0: as long as the others)
  --static          one frame, the text centred (it must fit the 18 columns:
                    about four characters); --hold-ms is its duration
                    (default 1000)

image: every picture, every frame of an animated one, becomes a frame; equal
neighbours are merged. PNG, BMP, GIF, JPEG and what else Qt reads here.
  --fit             keep the aspect, centre, dark margins (default)
  --crop            keep the aspect, fill the matrix, cut what stands over
  --stretch         fill the matrix
  --threshold P     a pixel is lit at or above P % brightness (0-100, default 50)
  --invert          light the dark pixels
  --dither          error diffusion instead of the plain threshold
  --rows 5|8        fill rows 0-4 (the rows the card drives; default) or 0-7;
                    an 18 x 5 picture, or 18 x 8 with --rows 8, maps as it is
  --duration-ms N   the duration of a frame whose file gives none (default 100)

either:
  -o, --output MOVIE   the movie file to write; it must not exist
  --force              replace an existing MOVIE, a regular file
  --title T            the movie's title (default: the text, or the first
                       picture's name)
  --add-to PLAYLIST    append an entry for the movie to PLAYLIST (made when
                       missing); its path is relative to the playlist's folder;
                       runs at once take turns (.PLAYLIST.lock beside it)
  --name N             the entry's name (default: the title)
  --replay N           how often the entry plays again (default 0)
  --help, --version

Exit codes: 0 done, 2 refused (one line on standard error, nothing written),
1 a file could not be written.
)";
}

}  // namespace moviemaker
