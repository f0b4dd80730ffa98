#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The game's texts in every language, as the build writes them from po/.
#include "catalogue.h"

// The language the game speaks: Polish, its own, unless the command line asks
// for another that po/ holds. Nothing else chooses it, the locale and the
// environment least of all: scripts compare the game's bytes.
namespace language {

// Reached only where a text of the game is not in po/rozbitek.pot: never
// defined, so the call is a compile error that names the way out.
void text_missing_from_po_template_run_make_po();

// One of the game's texts, known by its Polish words, as the catalogue knows
// it; found when the game is compiled, so that no text can be without its
// translations. Made from the literal at the call, so no `explicit`.
class Text {
public:
    // cppcheck-suppress noExplicitConstructor
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    consteval Text(const char* polish) : index(find(polish)) {}

    [[nodiscard]] std::size_t number() const { return index; }

private:
    static consteval std::size_t find(std::string_view polish) {
        for (std::size_t at = 0; at < catalogue::polish.size(); ++at) {
            if (catalogue::polish[at] == polish) {
                return at;
            }
        }
        text_missing_from_po_template_run_make_po();
        return catalogue::polish.size();
    }

    std::size_t index;
};

// A text of the game in the language it speaks. A text whose words hold
// `{0}`, `{1}`... is a whole line's template, filled in by the console.
[[nodiscard]] std::string_view text(Text said);

// The language's code ("pl", "en").
[[nodiscard]] std::string_view speaking();

// Speaks the language that `--lang=CODE` (or `--lang CODE`) names among the
// arguments after the program's name; the last one counts, `--` ends the
// options, and every other argument is left alone. Gives what was asked when
// it names no language the game speaks (empty when `--lang` has no value),
// and then speaks Polish.
[[nodiscard]] std::optional<std::string_view> choose(std::span<const char* const> arguments);

// Why the game cannot speak what `choose` was asked: one line, for
// standard error.
[[nodiscard]] std::string refusal(std::string_view asked);

// Speaks the language of that code, or Polish when it names none; tells
// whether it named one.
bool use(std::string_view code);

} // namespace language
