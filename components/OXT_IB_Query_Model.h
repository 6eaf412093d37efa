#pragma once
// Text macros of the SQL query, toolkit-free: MacroChar followed by a name stands for text that is spliced
// in before the statement is prepared. This file finds the macros of a pattern and replaces them; what a
// macro's value turns into is the caller's choice (OXT_IB_Query_Unit.h splices the program's own texts and
// binds parameters).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qrn {

struct TMacro {
  std::string Name;
  std::string Value = "0=0";  // a new macro is a condition that is always true
  // The value came from a file or a user: it is bound as a parameter, never spliced as SQL text.
  bool Parameter = false;
};

using TMacro_List = std::vector<TMacro>;

// End of a macro name: blank, ",", ";", ")", CR, LF, "." (and the end of the text).
bool Is_Macro_Name_Delimiter(char c);
bool Is_Macro_Quote(char c);

// Index of the macro named `name` (ASCII case ignored), or -1.
int Find_Macro(const TMacro_List& list, std::string_view name);

// Adds a macro (value "0=0") for every macro reference in `text` that `list` does not hold yet.
void Create_Macros(TMacro_List& list, std::string_view text, char macro_char);

// The macros of `pattern`: new ones get "0=0", vanished ones go, the values (and their kind) of the others
// stay.
void Recreate_Macros(TMacro_List& macros, std::string_view pattern, char macro_char);

// Replaces every macro reference outside a quoted literal in `line` by text_of(macro); macros are applied
// from the last to the first. A reference followed by further name characters, or inside a literal,
// hides that macro's later references on the line.
std::string Replace_Macros(std::string_view line, const TMacro_List& macros, char macro_char,
                           const std::function<std::string(size_t macro_index)>& text_of);

// The pattern's lines after Replace_Macros, joined by line feeds.
std::string Expand_Macros(const std::vector<std::string>& pattern, const TMacro_List& macros, char macro_char,
                          const std::function<std::string(size_t macro_index)>& text_of);

// The pattern's lines with each macro's value spliced in as it stands.
std::string Expand_Macro_Values(const std::vector<std::string>& pattern, const TMacro_List& macros, char macro_char);

}  // namespace qrn
