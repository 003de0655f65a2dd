// Streaming reading of one XML part of a workbook through expat, with the
// safety rules a hostile file calls for: no DOCTYPE (so no entity
// expansion), bounded nesting and bounded tokens. Names reach the handler as
// local names, since prefixes and the Strict-OOXML namespaces vary.
#pragma once

#include <cstddef>
#include <string_view>

namespace sorune {

class ZipArchive;

inline constexpr int XML_MAX_DEPTH = 256;
// Bytes the parser may hold without delivering an event. One huge tag or
// attribute would otherwise sit whole in expat's buffer, which expat scans
// again from its start with every chunk fed.
inline constexpr std::size_t XML_MAX_PENDING_BYTES = 4u << 20;

// The attributes of one start tag.
class XmlAttrs {
 public:
  explicit XmlAttrs(const char** attrs) : attrs_(attrs) {}
  // Value of the attribute with this local name (any namespace), or nullptr.
  const char* get(std::string_view local) const;

 private:
  const char** attrs_;
};

// Receives the events of one part. Exceptions thrown here stop the parse and
// pass to the caller of read_xml_part.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const XmlAttrs& attrs) = 0;
  virtual void end(std::string_view name) = 0;
  // Character data, possibly in several pieces for one text node.
  virtual void text(std::string_view data) = 0;
};

// Parses the part `name` of the archive, streaming, into the handler.
// Throws ReadError for a missing or damaged part, a DOCTYPE, nesting deeper
// than XML_MAX_DEPTH and tokens larger than XML_MAX_PENDING_BYTES.
void read_xml_part(ZipArchive& zip, std::string_view name, XmlHandler& handler);

}  // namespace sorune
