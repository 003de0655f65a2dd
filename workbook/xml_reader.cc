/*
 * Parses one zip part with expat while it is still being inflated, and reports its tags and text
 * to an XmlHandler. ZipArchive::read pushes chunks into a Session, whose static callbacks find it
 * again through expat's user data pointer. Callbacks do their work inside guarded, because a C++
 * exception must not unwind through expat's C frames: it is stored, the parser is stopped, and
 * fail rethrows it once XML_Parse has returned.
 */
#include "workbook/xml_reader.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "common/error.h"
#include "common/safe_text.h"
#include "workbook/zip_archive.h"

namespace sorune {
namespace {

// Expat joins namespace URI and local name with this character; it occurs in
// no XML name or URI.
constexpr char kNsSep = '\x01';

// The result points into expat's own string, so it is good only during the callback. For example
// "urn:x\x01row" gives "row", and a name without a namespace comes back whole.
std::string_view local_name(const char* name) {
  std::string_view n(name);
  std::size_t cut = n.rfind(kNsSep);
  return cut == std::string_view::npos ? n : n.substr(cut + 1);
}

struct ParserFree {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

class Session {
 public:
  Session(std::string_view part, XmlHandler& handler) : part_(safe_text::quote(part)), handler_(handler) {
    parser_.reset(XML_ParserCreateNS(nullptr, kNsSep));
    if (!parser_) throw ReadError("XML を読む準備ができません（メモリ不足）。");
    XML_Parser p = parser_.get();
    // Expat keeps this raw pointer, so a Session must stay at its address while parsing.
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &Session::on_start, &Session::on_end);
    XML_SetCharacterDataHandler(p, &Session::on_text);
    XML_SetCommentHandler(p, &Session::on_comment);
    XML_SetProcessingInstructionHandler(p, &Session::on_pi);
    XML_SetStartDoctypeDeclHandler(p, &Session::on_doctype);
  }

  void feed(std::string_view chunk) {
    fed_ += chunk.size();
    if (XML_Parse(parser_.get(), chunk.data(), static_cast<int>(chunk.size()), XML_FALSE) != XML_STATUS_OK) {
      fail();
    }
    // Both counts are offsets in the part's bytes. With 5 MiB fed and the last event starting at
    // 0.5 MiB, 4.5 MiB are pending and the part is refused.
    if (fed_ - last_event_ > XML_MAX_PENDING_BYTES) {
      throw ReadError("ブックの中の " + part_ + " に大きすぎる要素があります。壊れたファイルか、不正なファイルです。");
    }
  }

  void finish() {
    // The empty final call makes expat report a part that ends inside a tag or with elements still
    // open.
    if (XML_Parse(parser_.get(), nullptr, 0, XML_TRUE) != XML_STATUS_OK) fail();
  }

 private:
  static Session& self(void* data) { return *static_cast<Session*>(data); }

  // Runs a callback; a failure stops the parser and is kept for fail().
  template <class F>
  void guarded(F&& f) {
    // Expat may still deliver some callbacks after XML_StopParser; dropping them keeps the first
    // exception.
    if (failure_) return;
    try {
      last_event_ = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_.get()));
      f();
    } catch (...) {
      failure_ = std::current_exception();
      XML_StopParser(parser_.get(), XML_FALSE);
    }
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
    Session& s = self(data);
    s.guarded([&] {
      // The root element has depth 1, so depth 256 passes and 257 throws.
      if (++s.depth_ > XML_MAX_DEPTH) {
        throw ReadError("ブックの中の " + s.part_ + " の入れ子が深すぎます（" + std::to_string(XML_MAX_DEPTH) +
                        " 段を超えています）。壊れたファイルか、不正なファイルです。");
      }
      s.handler_.start(local_name(name), XmlAttrs(attrs));
    });
  }
  static void on_end(void* data, const XML_Char* name) {
    Session& s = self(data);
    s.guarded([&] {
      --s.depth_;
      s.handler_.end(local_name(name));
    });
  }
  static void on_text(void* data, const XML_Char* text, int len) {
    Session& s = self(data);
    s.guarded([&] { s.handler_.text(std::string_view(text, static_cast<std::size_t>(len))); });
  }
  static void on_comment(void* data, const XML_Char*) {
    Session& s = self(data);
    // The empty callback still moves last_event_ forward, so a long run of comments does not count
    // as pending bytes.
    s.guarded([] {});
  }
  static void on_pi(void* data, const XML_Char*, const XML_Char*) {
    Session& s = self(data);
    s.guarded([] {});
  }
  // Workbook parts never carry a DOCTYPE; one is refused before its
  // internal subset can declare entities.
  static void on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Session& s = self(data);
    s.guarded([&] {
      throw ReadError("ブックの中の " + s.part_ + " に使えない宣言（DOCTYPE）があります。不正なファイルの可能性があります。");
    });
  }

  [[noreturn]] void fail() {
    // The stored exception goes first, since expat's own error would then say merely that parsing
    // was aborted.
    if (failure_) std::rethrow_exception(failure_);
    XML_Parser p = parser_.get();
    throw ReadError("ブックの中の " + part_ + " が壊れています（" +
                    std::to_string(XML_GetCurrentLineNumber(p)) + " 行目: " +
                    XML_ErrorString(XML_GetErrorCode(p)) + "）。");
  }

  std::string part_;
  XmlHandler& handler_;
  std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
  std::exception_ptr failure_;
  int depth_ = 0;
  std::size_t fed_ = 0;
  std::size_t last_event_ = 0;
};

}  // namespace

const char* XmlAttrs::get(std::string_view local) const {
  // Expat passes names and values alternately, ended by a null pointer, hence the step of two.
  for (const char** a = attrs_; a != nullptr && a[0] != nullptr; a += 2) {
    if (local_name(a[0]) == local) return a[1];
  }
  return nullptr;
}

void read_xml_part(ZipArchive& zip, std::string_view name, XmlHandler& handler) {
  Session session(name, handler);
  zip.read(name, [&](std::string_view chunk) { session.feed(chunk); });
  session.finish();
}

}  // namespace sorune
