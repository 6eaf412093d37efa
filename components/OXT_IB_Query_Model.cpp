/*
 * Finds macro references in SQL pattern text and splices text in for them. Create_Macros scans for
 * the macro character outside quoted literals and adds unseen names; Recreate_Macros rebuilds a
 * list from a pattern and carries over existing values. Replace_Macros substitutes per line, and
 * Expand_Macros joins the substituted lines. Quote state everywhere is one parity flag that either
 * quote character flips.
 */
#include "components/OXT_IB_Query_Model.h"

#include "base/Ini_File_Unit.h"

namespace qrn {

bool Is_Macro_Name_Delimiter(char c) {
  return c == ' ' || c == ',' || c == ';' || c == ')' || c == '\r' || c == '\n' || c == '.';
}

bool Is_Macro_Quote(char c) { return c == '\'' || c == '"'; }

int Find_Macro(const TMacro_List& list, std::string_view name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (Same_Text_Ignoring_Case(list[i].Name, name)) return int(i);
  return -1;
}

namespace {

// Drops at most one leading and one trailing single quote, then the same for double quotes.
std::string Strip_Quotes(std::string name) {
  for (char q : {'\'', '"'}) {
    if (!name.empty() && name.front() == q) name.erase(0, 1);
    if (!name.empty() && name.back() == q) name.pop_back();
  }
  return name;
}

}  // namespace

void Create_Macros(TMacro_List& list, std::string_view text, char macro_char) {
  bool literal = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == macro_char && !literal) {
      // With ':' as macro_char, "::" yields no macro and both characters are skipped.
      if (i + 1 < text.size() && text[i + 1] == macro_char) {  // doubled: the character itself
        i += 2;
        continue;
      }
      // A quote inside the name flips `literal`, and that state carries on past the name into the
      // rest of the scan.
      size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (Is_Macro_Quote(text[j]))
          literal = !literal;
        else if (!literal && Is_Macro_Name_Delimiter(text[j]))
          break;
      }
      // For "a=:x)" with ':' the scan stops at ')', giving "x"; i then resumes at ')'.
      std::string name(text.substr(i + 1, j - i - 1));
      if (i + 1 < text.size() && Is_Macro_Quote(text[i + 1])) name = Strip_Quotes(name);
      if (!name.empty() && Find_Macro(list, name) < 0) list.push_back({name, "0=0"});
      i = j;
      continue;
    }
    if (Is_Macro_Quote(c)) literal = !literal;
    ++i;
  }
}

void Recreate_Macros(TMacro_List& macros, std::string_view pattern, char macro_char) {
  TMacro_List fresh;
  Create_Macros(fresh, pattern, macro_char);
  for (TMacro& m : fresh) {
    const int old = Find_Macro(macros, m.Name);
    if (old >= 0) {
      m.Value = macros[size_t(old)].Value;
      m.Parameter = macros[size_t(old)].Parameter;
    }
  }
  macros = std::move(fresh);
}

std::string Replace_Macros(std::string_view line, const TMacro_List& macros, char macro_char,
                           const std::function<std::string(size_t)>& text_of) {
  std::string out(line);
  // `k-- > 0` walks indices size-1 down to 0 and does nothing on an empty list.
  for (size_t k = macros.size(); k-- > 0;) {
    const std::string ref = std::string(1, macro_char) + macros[k].Name;
    size_t from = 0;
    for (;;) {
      const size_t p = out.find(ref, from);
      if (p == std::string::npos) break;
      const size_t end = p + ref.size();
      if (end < out.size() && !Is_Macro_Name_Delimiter(out[end])) break;
      size_t quotes = 0;
      for (size_t q = 0; q < p; ++q) quotes += Is_Macro_Quote(out[q]) ? 1 : 0;
      // An odd count of quotes before the match means it lies inside a literal.
      if (quotes % 2 != 0) break;
      const std::string text = text_of(k);
      out.replace(p, ref.size(), text);
      // The search goes on after the inserted text: a value never expands itself again.
      from = p + text.size();
    }
  }
  return out;
}

std::string Expand_Macros(const std::vector<std::string>& pattern, const TMacro_List& macros, char macro_char,
                          const std::function<std::string(size_t)>& text_of) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (i) out += '\n';
    out += Replace_Macros(pattern[i], macros, macro_char, text_of);
  }
  return out;
}

std::string Expand_Macro_Values(const std::vector<std::string>& pattern, const TMacro_List& macros, char macro_char) {
  return Expand_Macros(pattern, macros, macro_char, [&](size_t k) { return macros[k].Value; });
}

}  // namespace qrn
