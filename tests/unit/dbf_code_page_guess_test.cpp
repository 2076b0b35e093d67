// The code page told from a table's text: on texts the test writes in each page the guess
// chooses among, from words of that page's languages, and on the real tables that declare a
// code page, with their declaration taken away.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/code_page.h"
#include "dbf/code_page_guess.h"
#include "dbf/dbf_table.h"
#include "support/corpus.h"
#include "support/dbf_builder.h"
#include "support/memory_files.h"

namespace tabvert::dbf {
namespace {

using Certainty = CodePageGuess::Certainty;

// Text converted by iconv from one encoding into another; none when a character is missing.
std::optional<std::string> Convert(const std::string& text, const std::string& from,
                                   const std::string& to) {
  iconv_t descriptor = iconv_open(to.c_str(), from.c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = text;
  std::string out(text.size() * 4 + 16, '\0');
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(descriptor, &in_at, &in_left, &out_at, &out_left);
  iconv_close(descriptor);
  if (done == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

// Whether two pages read the text into the same characters: naming either is right.
bool ReadsAlike(const std::string& text, const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::optional<std::string> as_a = Convert(text, a, "UTF-8");
  const std::optional<std::string> as_b = Convert(text, b, "UTF-8");
  return as_a && as_b && *as_a == *as_b;
}

// Names, places and street words of the languages each page was made for.
const std::map<std::string, std::vector<std::string>>& Words() {
  static const std::map<std::string, std::vector<std::string>> kWords = {
      {"German",
       {"Müller",         "Hauptstraße",   "Köln",       "München",  "Göttingen",  "Jürgen",
        "Bäckerei",       "Grüße",         "Düsseldorf", "Schröder", "Weißenburg", "Ärztin",
        "Öffnungszeiten", "Übersee",       "Frankfurt",  "Größe",    "Nürnberg",   "Lübeck",
        "Mädchen",        "Bahnhofstraße", "Schäfer",    "Jäger",    "Krüger",     "Lösch",
        "Günther",        "Fußweg",        "Weg",        "Hof",      "Zürich",     "Brühl"}},
      {"French",
       {"Hélène",  "François", "Genève",  "rue",        "des",    "Écoles",   "Château", "Brûlé",
        "Côte",    "Crème",    "Élise",   "Pâtisserie", "Noël",   "Besançon", "Thérèse", "Cécile",
        "Amélie",  "Hôtel",    "Forêt",   "Garçon",     "où",     "à",        "Lefèvre", "Mérignac",
        "Orléans", "Nîmes",    "Béziers", "Aurélie",    "Jérôme", "Ferté"}},
      {"Spanish", {"Señora",   "Muñoz",     "José",      "Peñalosa", "Málaga",   "Córdoba",
                   "Avenida",  "Andalucía", "Niño",      "Ibáñez",   "Martínez", "Pérez",
                   "González", "Jiménez",   "Cádiz",     "León",     "Logroño",  "Tomás",
                   "Inés",     "Ramón",     "Rodríguez", "Sánchez",  "Gómez",    "Hernández",
                   "Díaz",     "Álvarez",   "calle",     "Mayor",    "Coruña",   "Castellón"}},
      {"Portuguese", {"São",       "Paulo",     "João",     "Conceição", "Gonçalves",  "Coimbra",
                      "Guimarães", "Lourenço",  "Antônio",  "Estêvão",   "Açores",     "Ilhéus",
                      "Brasília",  "Pão",       "Irmão",    "Famílias",  "Informação", "Ribeirão",
                      "Assunção",  "Magalhães", "Simões",   "Leão",      "rua",        "Três",
                      "Belém",     "Macaé",     "Maranhão", "Paraná",    "Goiânia",    "Vitória"}},
      {"Danish", {"Søren",     "Kjærgaard", "Ålborg",   "Århus",     "Jørgensen", "Bjørn",
                  "Trondheim", "Tromsø",    "Lærer",    "Østergade", "Blåbær",    "Mørk",
                  "Hølaas",    "Skøyen",    "Bærum",    "Grønland",  "Sjælland",  "Næstved",
                  "Ærø",       "Møller",    "Sørensen", "Kløver",    "Bodø",      "Fæste",
                  "vej",       "Høje",      "Tåstrup",  "Kræmer",    "Frøken",    "Lyngby"}},
      {"Icelandic", {"Þórður",        "Guðmundsson", "Reykjavík",     "Akureyri",      "Sigurðsson",
                     "Jónsdóttir",    "Ísafjörður",  "Egilsstaðir",   "Hafnarfjörður", "Kópavogur",
                     "Þorlákshöfn",   "Höfn",        "Garðabær",      "Sauðárkrókur",  "Ólafsvík",
                     "Seyðisfjörður", "Húsavík",     "Búðardalur",    "Grindavík",     "Hveragerði",
                     "Selfoss",       "Vík",         "Stefánsdóttir", "Þórunn",        "Guðrún",
                     "Kristín",       "Jóhannes",    "Sveinsson",     "gata",          "Ásgeir"}},
      {"Czech",
       {"Dvořák",  "Příbram", "Brno",   "Plzeň",   "České",     "Budějovice", "Hradec",  "Králové",
        "Ústí",    "nad",     "Labem",  "Jiří",    "Novák",     "Kateřina",   "Šťastná", "Žižkov",
        "Ostrava", "Liberec", "Děčín",  "Třebíč",  "Mladá",     "Boleslav",   "Kolín",   "Přerov",
        "Černá",   "Hora",    "Růžena", "Svoboda", "Procházka", "Kučera"}},
      {"Polish",
       {"Łódź",       "Kraków",      "Gdańsk",    "Wrocław",     "Poznań",    "Szczecin",
        "Białystok",  "Częstochowa", "Rzeszów",   "Toruń",       "Kielce",    "Olsztyn",
        "Zielona",    "Góra",        "Jarosław",  "Małgorzata",  "Wojciech",  "Kowalski",
        "Wiśniewski", "Dąbrowski",   "Zieliński", "Lewandowska", "ulica",     "Świętokrzyska",
        "Żory",       "Końskie",     "Łomża",     "Grażyna",     "Krzysztof", "Bożena"}},
      {"Hungarian", {"Győr",        "Pécs",
                     "Szeged",      "Debrecen",
                     "Miskolc",     "Székesfehérvár",
                     "Kecskemét",   "Nyíregyháza",
                     "Szombathely", "Szolnok",
                     "Érd",         "Tatabánya",
                     "Kaposvár",    "Veszprém",
                     "Békéscsaba",  "Zalaegerszeg",
                     "Sopron",      "Eger",
                     "Dunaújváros", "Hódmezővásárhely",
                     "Erzsébet",    "Gábor",
                     "Lőrinc",      "Ödön",
                     "Tünde",       "Kovács",
                     "Tóth",        "Szabó",
                     "utca",        "Fő"}},
      {"Russian", {"Иванов",       "Петров",  "Сидоров",   "Москва",   "Петербург", "Новосибирск",
                   "Екатеринбург", "Казань",  "улица",     "Ленина",   "проспект",  "Мира",
                   "Наталья",      "Сергей",  "Александр", "Ольга",    "Дмитрий",   "Владимир",
                   "Кузнецова",    "Смирнов", "Попова",    "Васильев", "Соколов",   "Михайлов",
                   "Фёдоров",      "Яковлев", "область",   "район",    "дом",       "квартира"}},
      {"Greek", {"Αθήνα",     "Θεσσαλονίκη",  "Πάτρα",    "Ηράκλειο",     "Λάρισα",   "Βόλος",
                 "Ιωάννινα",  "Χανιά",        "Καλαμάτα", "Παπαδόπουλος", "Γεωργίου", "Νικολάου",
                 "Δημητρίου", "Κωνσταντίνος", "Μαρία",    "Ελένη",        "Οδός",     "Πλατεία",
                 "Σοφία",     "Αικατερίνη",   "Ρόδος",    "Κέρκυρα",      "Σπύρος",   "Ευάγγελος",
                 "Χρήστος",   "Ιωάννης",      "Βασιλική", "Αγίου",        "Νίκου",    "Τρίπολη"}},
      {"Turkish", {"İstanbul", "Ankara",  "İzmir",     "Bursa",     "Şişli",      "Kadıköy",
                   "Beşiktaş", "Üsküdar", "Gaziantep", "Eskişehir", "Diyarbakır", "Şanlıurfa",
                   "Mehmet",   "Yılmaz",  "Öztürk",    "Çelik",     "Şahin",      "Yıldız",
                   "Aydın",    "Özdemir", "Arslan",    "Doğan",     "Kılıç",      "Ağrı",
                   "Muğla",    "Çankaya", "Sokak",     "Caddesi",   "Mahallesi",  "Güneş"}},
      {"Hebrew",
       {"ירושלים", "תל",    "אביב", "חיפה", "באר",  "שבע", "נתניה", "אשדוד", "ראשון", "לציון",
        "פתח",     "תקווה", "רחוב", "הרצל", "כהן",  "לוי", "מזרחי", "פרץ",   "ביטון", "דהן",
        "אברהם",   "יצחק",  "שרה",  "רבקה", "יעקב", "משה", "דוד",   "רחל",   "לאה",   "יוסף"}},
      {"Arabic", {"القاهرة", "الإسكندرية", "بيروت",   "دمشق",  "بغداد",   "الرياض", "جدة",  "عمان",
                  "شارع",    "محمد",       "أحمد",    "علي",   "حسن",     "عبد",    "الله", "فاطمة",
                  "مريم",    "الدار",      "البيضاء", "تونس",  "الجزائر", "طرابلس", "خالد", "يوسف",
                  "إبراهيم", "عائشة",      "زينب",    "مصطفى", "حلب",     "صنعاء"}},
      {"Thai", {"กรุงเทพมหานคร", "เชียงใหม่", "ภูเก็ต",      "ขอนแก่น",  "นครราชสีมา", "ถนนสุขุมวิท",
                "สมชาย",        "สมศรี",    "วิชัย",       "ประเสริฐ", "อุดรธานี",    "หาดใหญ่",
                "พัทยา",         "นนทบุรี",   "สุราษฎร์ธานี", "บ้านเลขที่", "ตำบล",      "อำเภอ",
                "จังหวัด",        "สมหญิง",   "มานี",       "ปิติ",      "ชูใจ",       "ลำปาง",
                "ลพบุรี",         "สงขลา",   "ระยอง",     "ชลบุรี",    "แม่ฮ่องสอน",  "น่าน"}},
      {"Lithuanian",
       {"Vilnius",     "Kaunas",    "Klaipėda",   "Šiauliai",  "Panevėžys", "Alytus",
        "Marijampolė", "Mažeikiai", "Jonava",     "Utena",     "Kėdainiai", "Telšiai",
        "Tauragė",     "Ukmergė",   "Kazlauskas", "Žukauskas", "gatvė",     "Ąžuolas",
        "Šventoji",    "Ieva",      "Jonas",      "Petraitis", "Vaičiūnas", "Družbinskas",
        "Rūta",        "Gintarė",   "Dovilė",     "Kęstutis",  "Būtingė",   "Širvintos"}},
      {"Latvian", {"Rīga",      "Daugavpils", "Liepāja", "Jelgava", "Jūrmala",  "Rēzekne",
                   "Bērziņš",   "Kalniņš",    "Ozoliņš", "iela",    "Valmiera", "Ventspils",
                   "Jēkabpils", "Ogre",       "Tukums",  "Cēsis",   "Kuldīga",  "Sigulda",
                   "Jānis",     "Pēteris",    "Andris",  "Līga",    "Ilze",     "Krūmiņš",
                   "Šteins",    "Ķemeri",     "Ļaudona", "Gulbene", "Smiltene", "Madona"}},
  };
  return kWords;
}

// The languages each page of the guess was made for.
std::vector<std::string> LanguagesOf(const std::string& page) {
  const std::map<std::string, std::vector<std::string>> kLanguages = {
      {"CP437", {"German", "French", "Spanish"}},
      {"CP850", {"German", "French", "Spanish", "Portuguese", "Danish"}},
      {"CP1252", {"German", "French", "Spanish", "Portuguese", "Danish"}},
      {"MACINTOSH", {"German", "French", "Spanish", "Portuguese", "Danish"}},
      {"CP865", {"Danish"}},
      {"CP863", {"French"}},
      {"CP860", {"Portuguese"}},
      {"CP861", {"Icelandic"}},
      {"CP852", {"Czech", "Polish", "Hungarian"}},
      {"CP1250", {"Czech", "Polish", "Hungarian"}},
      {"MAC-CENTRALEUROPE", {"Czech", "Polish", "Hungarian"}},
      {"CP866", {"Russian"}},
      {"CP1251", {"Russian"}},
      {"MAC-CYRILLIC", {"Russian"}},
      {"CP737", {"Greek"}},
      {"CP1253", {"Greek"}},
      {"CP857", {"Turkish"}},
      {"CP1254", {"Turkish"}},
      {"CP1255", {"Hebrew"}},
      {"CP1256", {"Arabic"}},
      {"CP874", {"Thai"}},
      {"CP1257", {"Lithuanian", "Latvian"}},
  };
  const auto found = kLanguages.find(page);
  return found == kLanguages.end() ? std::vector<std::string>{} : found->second;
}

// Texts in the page, each of `words` words of one language in a row (from every start, so that
// each text is another sample), written in the page; words the page cannot write are left out.
std::vector<std::string> BuiltTexts(const std::string& page, std::size_t words) {
  std::vector<std::string> texts;
  for (const std::string& language : LanguagesOf(page)) {
    std::vector<std::string> encoded;
    for (const std::string& word : Words().at(language)) {
      if (std::optional<std::string> bytes = Convert(word, "UTF-8", page)) {
        encoded.push_back(*bytes);
      }
    }
    for (std::size_t start = 0; start + words <= encoded.size(); start += 2) {
      std::string text;
      for (std::size_t i = start; i < start + words; ++i) text += encoded[i] + " ";
      texts.push_back(text);
    }
  }
  return texts;
}

TEST(CodePageGuessTest, ChoosesAmongTheSingleBytePagesOfTheCodePageTable) {
  const std::vector<std::string> pages = GuessableCodePages();
  for (const std::string& page : pages) {
    EXPECT_FALSE(LanguagesOf(page).empty()) << page << " has no words to test it with";
  }
  for (const char* multi_byte : {"CP932", "CP936", "CP949", "CP950"}) {
    EXPECT_EQ(std::count(pages.begin(), pages.end(), multi_byte), 0) << multi_byte;
  }
  EXPECT_GE(pages.size(), 20u);
}

// Each page's texts of a dozen words: the guess names the page (or one that reads the text
// into the same letters) for nearly all of them, and is never sure of a wrong one.
TEST(CodePageGuessTest, NamesThePageOfTextsBuiltInEachPage) {
  int all_right = 0;
  int all_tried = 0;
  for (const std::string& page : GuessableCodePages()) {
    const std::vector<std::string> texts = BuiltTexts(page, 12);
    ASSERT_FALSE(texts.empty()) << page;
    int right = 0;
    for (const std::string& text : texts) {
      const std::optional<CodePageGuess> guess = GuessCodePage(text);
      ASSERT_TRUE(guess) << page;
      const bool named_right =
          guess->certainty != Certainty::kNotSure && ReadsAlike(text, page, guess->code_page);
      right += named_right ? 1 : 0;
      if (guess->certainty == Certainty::kSure) {
        EXPECT_TRUE(named_right) << page << " text read as " << guess->code_page << ": "
                                 << *Convert(text, page, "UTF-8");
      }
    }
    std::cout << "[ guess    ] " << page << ": " << right << " of " << texts.size() << "\n";
    all_right += right;
    all_tried += static_cast<int>(texts.size());
    EXPECT_GE(right * 10, static_cast<int>(texts.size()) * 7) << page;
  }
  std::cout << "[ guess    ] built texts: " << all_right << " of " << all_tried << "\n";
  EXPECT_GE(all_right * 10, all_tried * 9);
}

TEST(CodePageGuessTest, ValidUtf8IsUtf8) {
  const std::optional<CodePageGuess> russian = GuessCodePage("Иванов Петров улица Ленина Москва");
  ASSERT_TRUE(russian);
  EXPECT_EQ(russian->code_page, "UTF-8");
  EXPECT_EQ(russian->certainty, Certainty::kSure);
  EXPECT_EQ(russian->script, "Cyrillic");
  const std::optional<CodePageGuess> german = GuessCodePage("Müller Köln");
  ASSERT_TRUE(german);
  EXPECT_EQ(german->code_page, "UTF-8");
  EXPECT_EQ(german->script, "Latin");
}

// Too little text to tell by: not sure, and no page named.
TEST(CodePageGuessTest, IsNotSureOfTooLittleText) {
  for (const char* page : {"CP866", "CP1251", "CP850", "CP1250", "CP1253"}) {
    for (const std::string& text : BuiltTexts(page, 1)) {
      if (std::all_of(text.begin(), text.end(),
                      [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
        continue;
      }
      const std::optional<CodePageGuess> guess = GuessCodePage(text);
      ASSERT_TRUE(guess) << page;
      if (guess->certainty == Certainty::kNotSure) {
        EXPECT_TRUE(guess->code_page.empty());
        EXPECT_TRUE(guess->script.empty());
      } else {
        ADD_FAILURE() << page << ": one word named " << guess->code_page;
      }
    }
  }
  EXPECT_FALSE(GuessCodePage("plain ASCII, nothing to tell"));
  EXPECT_FALSE(GuessCodePage(""));
}

// Only the character fields of live records, each without its trailing blanks, and only those
// with a byte above 127; no more than the limit.
TEST(CodePageGuessTest, SamplesTheTextFieldsOfLiveRecords) {
  testing::DbfBuilder builder;
  builder.Field("NAME", 'C', 8).Field("SUM", 'N', 5).Field("CITY", 'C', 8);
  builder.Record({"M\x81ller", "1\x81", "K\x94ln"})
      .Record({"Gone \x81", "", "\x94"}, true)
      .Record({"Plain", "2", "Ulm"})
      .Record({"", "",
               "\x8E"
               "hr"});
  Table table;
  table.file = std::make_unique<testing::MemoryInputFile>(builder.Bytes());
  ASSERT_EQ(*ReadHeader(table), HeaderCheck::kAccepted);
  const platform::Result<std::string> sample = SampleText(table);
  ASSERT_TRUE(sample);
  EXPECT_EQ(*sample,
            "M\x81ller K\x94ln \x8E"
            "hr ");
  const platform::Result<std::string> cut = SampleText(table, 9);
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, "M\x81ller K\x94");
}

// The real tables that declare a code page, their declaration taken away, and those whose
// sources say what their text is in: the guess names that page, or one that reads their text
// into the same letters, for nearly all of those with enough text above ASCII to tell by.
TEST(CodePageGuessTest, NamesTheDeclaredPageOfTheCorpusTables) {
  if (const std::string why = testing::MissingCorpus(); !why.empty()) GTEST_SKIP() << why;
  // Enough: a few words' worth of bytes above 127.
  constexpr int kEnoughHighBytes = 20;
  // Tables that declare nothing, by what the notes on their sources say.
  const std::map<std::string, std::string> kKnown = {{"czech_encoding.dbf", "CP1250"},
                                                     {"gre.dbf", "UTF-8"}};
  int tried = 0;
  int right = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TABVERT_CORPUS_DIR)) {
    if (entry.path().extension() != ".dbf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 32) continue;
    std::optional<std::string> declared = CodePageOfDriver(bytes[29]);
    std::filesystem::path cpg = entry.path();
    cpg.replace_extension(".cpg");
    if (std::ifstream cpg_in(cpg); cpg_in) {
      declared = CodePageOfCpgText(std::string{std::istreambuf_iterator<char>(cpg_in), {}});
    }
    if (const auto known = kKnown.find(entry.path().filename().string()); known != kKnown.end()) {
      declared = known->second;
    }
    if (!declared) continue;
    bytes[29] = 0;
    Table table;
    table.file = std::make_unique<testing::MemoryInputFile>(bytes);
    if (!ReadHeader(table, Versions::kAll) || table.FieldCount == 0) continue;
    const platform::Result<std::string> sample = SampleText(table);
    ASSERT_TRUE(sample) << entry.path();
    const auto high = std::count_if(sample->begin(), sample->end(), [](char byte) {
      return static_cast<unsigned char>(byte) >= 0x80;
    });
    if (high < kEnoughHighBytes) continue;
    const std::optional<CodePageGuess> guess = GuessCodePage(*sample);
    ASSERT_TRUE(guess);
    const bool named_right =
        guess->certainty != Certainty::kNotSure && ReadsAlike(*sample, *declared, guess->code_page);
    // A table may declare a page its text is not in: socios.dbf declares 1252 and holds UTF-8.
    const bool declared_wrongly = !named_right && guess->code_page == "UTF-8" &&
                                  Convert(*sample, "UTF-8", "UTF-16LE").has_value();
    std::cout << "[ guess    ] " << entry.path().filename().string() << " (" << *declared
              << "): " << (guess->code_page.empty() ? "not sure" : guess->code_page)
              << (declared_wrongly ? " (the text is UTF-8: not counted)"
                  : named_right    ? ""
                                   : " WRONG")
              << "\n";
    if (declared_wrongly) continue;
    ++tried;
    right += named_right ? 1 : 0;
  }
  std::cout << "[ guess    ] corpus tables: " << right << " of " << tried << "\n";
  EXPECT_GT(tried, 0);
  EXPECT_GE(right * 10, tried * 9);
}

}  // namespace
}  // namespace tabvert::dbf
