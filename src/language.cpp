/*
 * Keeps which translation the game speaks as a pointer into the catalogue, null while it speaks
 * Polish, and turns each text's catalogue index into its words. choose finds the last --lang value
 * before "--" and hands it, or "pl", to use, which sets that pointer; refusal lists "pl" and every
 * translation's code from a table built at compile time.
 */
#include "language.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view polishCode = "pl";
constexpr std::string_view option = "--lang";

// The translation spoken; none while the game speaks Polish.
const catalogue::Translation* spoken = nullptr;

// Polish first, then each translation's code.
constexpr auto allCodes = [] {
    std::array<std::string_view, catalogue::translationCount + 1> all{polishCode};
    for (std::size_t at = 0; at != catalogue::translationCount; ++at) {
        all.at(at + 1) = catalogue::translations.at(at).code;
    }
    return all;
}();

} // namespace

namespace language {

std::string_view text(Text said) {
    return spoken != nullptr ? spoken->texts.at(said.number())
                             : catalogue::polish.at(said.number());
}

std::string_view speaking() { return spoken != nullptr ? spoken->code : polishCode; }

bool use(std::string_view code) {
    // Not std::ranges: the C++ library of Debian 12's Emscripten has none yet.
    // NOLINTBEGIN(modernize-use-ranges)
    const auto* const found =
        std::find_if(catalogue::translations.begin(), catalogue::translations.end(),
                     [code](const auto& translation) { return translation.code == code; });
    // NOLINTEND(modernize-use-ranges)
    spoken = found != catalogue::translations.end() ? found : nullptr;
    // Polish has no translation entry, so an unknown code and "pl" both leave spoken null; only
    // comparing the code tells them apart.
    return spoken != nullptr || code == polishCode;
}

std::optional<std::string_view> choose(std::span<const char* const> arguments) {
    std::optional<std::string_view> asked;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        if (argument == "--") {
            break;
        }
        if (argument == option) {
            ++at;
            // A trailing "--lang" with nothing after it asks for an empty value, which refusal
            // words as no language given.
            asked = at < arguments.size() ? std::string_view(arguments[at]) : std::string_view();
        } else if (argument.starts_with(option) && argument[option.size()] == '=') {
            asked = argument.substr(option.size() + 1);
        }
    }
    // With no --lang at all, "pl" is used and nullopt tells the caller to go on in Polish.
    if (use(asked.value_or(polishCode))) {
        return std::nullopt;
    }
    return asked;
}

std::string refusal(std::string_view asked) {
    std::string said = asked.empty()
                           ? std::string("no language given for --lang")
                           : std::string("no language \"").append(asked).append("\" for --lang");
    said.append(": choose one of ");
    for (const std::string_view code : allCodes) {
        // The last code takes no comma after it.
        said.append(code).append(code == allCodes.back() ? "" : ", ");
    }
    return said;
}

} // namespace language
