#include "screens/structure_screen.h"

#include <cstdint>

#include "console/text_screen.h"

namespace tabvert::screens {
namespace {

constexpr int kFirstFieldRow = 5;
constexpr int kLastFieldRow = 23;

std::uint8_t AttributeOf(dbf::StructureText::Role role) {
  switch (role) {
    case dbf::StructureText::Role::kLabel:
      return console::kYellowOnBlack;
    case dbf::StructureText::Role::kValue:
    case dbf::StructureText::Role::kTableName:
      return console::kWhiteOnBlack;
    case dbf::StructureText::Role::kColumnHeads:
      return console::kBlackOnGrey;
  }
  return console::kWhiteOnBlack;
}

void DrawRow(console::Console& console, int row, const dbf::StructureRow& texts,
             const std::string& TableName) {
  for (const dbf::StructureText& text : texts) {
    const bool name = text.role == dbf::StructureText::Role::kTableName;
    console::PrintAt(console, row, static_cast<int>(text.column), name ? TableName : text.text,
                     AttributeOf(text.role));
  }
}

}  // namespace

terminal::Flow ShowStructure(console::Console& console, const dbf::Structure& structure,
                             const std::string& TableName,
                             const std::function<terminal::Flow()>& page_question) {
  int row = 0;
  for (const dbf::StructureRow& heading : dbf::HeadingRows(structure)) {
    DrawRow(console, ++row, heading, TableName);
  }
  row = kFirstFieldRow - 1;
  for (std::size_t i = 0; i < structure.fields.size(); ++i) {
    ++row;
    DrawRow(console, row, dbf::FieldRow(structure.fields[i]), TableName);
    if (row >= kLastFieldRow || i + 1 == structure.fields.size()) {
      if (page_question() == terminal::Flow::kQuit) return terminal::Flow::kQuit;
      console.print.row = kFirstFieldRow;
      console::ClearFromRow(console);
      row = kFirstFieldRow - 1;
    }
  }
  return terminal::Flow::kGoOn;
}

}  // namespace tabvert::screens
