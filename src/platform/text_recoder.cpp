#include "platform/text_recoder.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>

namespace tabvert::platform {
namespace {

iconv_t Handle(void* descriptor) {
  return static_cast<iconv_t>(descriptor);
}

}  // namespace

void TextRecoder::Closer::operator()(void* descriptor) const {
  iconv_close(Handle(descriptor));
}

void TextRecoder::LocaleFreer::operator()(void* locale) const {
  freelocale(static_cast<locale_t>(locale));
}

Result<TextRecoder> TextRecoder::Open(const std::string& from, Target target) {
  // The C library's transliteration gives the plain forms, and '?' where there is none.
  // An empty name would be the locale's own code page to iconv: no name is no code page.
  if (from.empty()) return Error{0, "no code page named", {}};
  iconv_t descriptor =
      iconv_open(target == Target::kUtf8 ? "UTF-8" : "CP437//TRANSLIT", from.c_str());
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's own failure value
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    const int code = errno;
    return Error{code, "unknown code page '" + from + "'", {}};
  }
  locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return TextRecoder(descriptor, locale);
}

std::size_t TextRecoder::RecountedInexact(char* text, std::size_t length) {
  if (length == 0) return 0;
  iconv_t descriptor = Handle(descriptor_.get());
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  // The part went over before into this room, so it does again; what it writes is not kept.
  std::string& room_for = recount_;
  if (room_for.size() < buffer_.size()) room_for.resize(buffer_.size());
  char* next = room_for.data();
  std::size_t room = room_for.size();
  const std::size_t done = iconv(descriptor, &text, &length, &next, &room);
  return done == static_cast<std::size_t>(-1) ? 0 : done;
}

std::size_t TextRecoder::Recode(std::string_view text, std::string& out) {
  iconv_t descriptor = Handle(descriptor_.get());
  // Only this thread's locale changes, and only while the text is recoded.
  const locale_t previous = locale_ ? uselocale(static_cast<locale_t>(locale_.get())) : nullptr;
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  std::size_t inexact = 0;
  // iconv's interface takes a non-const input pointer but never writes through it.
  char* in = const_cast<char*>(text.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  std::size_t in_left = text.size();
  // The room is ample: a plain form is at most a few characters for each input byte.
  std::string& chunk = buffer_;  // kept from value to value: recoding allocates once
  if (chunk.size() < text.size() * 4 + 16) chunk.resize(text.size() * 4 + 16);
  // Every call starts in the initial shift state, at the start of the text or just after a
  // byte that was no character, so that its part of the text can be recoded again alone.
  while (in_left > 0) {
    char* const start = in;
    char* next = chunk.data();
    std::size_t room = chunk.size();
    const std::size_t done = iconv(descriptor, &in, &in_left, &next, &room);
    if (done != static_cast<std::size_t>(-1)) {
      out.append(chunk.data(), static_cast<std::size_t>(next - chunk.data()));
      inexact += done;  // the characters given in a plain form or as '?'
      continue;
    }
    const int reason = errno;
    if (reason == E2BIG) {
      // Undone, and done again with more room, so that the count of this part is not lost.
      in_left += static_cast<std::size_t>(in - start);
      in = start;
      chunk.resize(chunk.size() * 2);
      iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    out.append(chunk.data(), static_cast<std::size_t>(next - chunk.data()));
    // A call that stops at a byte that is no character does not say how many characters
    // before it went over inexactly: the part before it, recoded again alone, does.
    inexact += RecountedInexact(start, static_cast<std::size_t>(in - start));
    // A character cut short at the end of the value is one '?', as is each byte that is no
    // character of the code page.
    out.push_back('?');
    ++inexact;
    if (reason == EINVAL) break;
    ++in;
    --in_left;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  }
  // A decoder that combines a letter with the marks after it (CP1255, CP1258) holds the last
  // letter back until it is told that the text has ended.
  char* next = chunk.data();
  std::size_t room = chunk.size();
  if (iconv(descriptor, nullptr, nullptr, &next, &room) != static_cast<std::size_t>(-1)) {
    out.append(chunk.data(), static_cast<std::size_t>(next - chunk.data()));
  }
  if (previous != nullptr) uselocale(previous);
  return inexact;
}

}  // namespace tabvert::platform
