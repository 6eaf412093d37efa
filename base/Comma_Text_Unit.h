#pragma once
// Comma text: the list format of the original class library's string lists.
//
// Joining: items are separated by commas; an item that contains a blank, a control character, a comma or
// a double quote is enclosed in double quotes with every inner quote doubled. A list of one empty item is
// written as "".
// Splitting: blanks (any character up to and including the space) and commas outside quotes both end an
// item; a quoted item ends at its closing quote; two commas in a row give an empty item, and so does a
// comma at the very end.

#include <string>
#include <string_view>
#include <vector>

namespace qrn {

std::string Join_Comma_Text(const std::vector<std::string>& items);
std::vector<std::string> Split_Comma_Text(std::string_view text);

}  // namespace qrn
