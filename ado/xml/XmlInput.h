#pragma once
// The reader's view of the input document: decoded to UTF-8 (byte-order marks, UTF-16),
// parsed by pugixml without any normalisation so that attribute text stays exactly as
// stored, with DTDs refused, and with the format's namespaces resolved whatever prefixes the
// file binds them to.
//
// pugixml stops at a NUL byte, which ADO writes raw inside values; the input masks each NUL
// before parsing and puts it back when a value is read, so such files load unchanged.

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ado/model/AdoResult.h"

// The namespaces of the format (and anything else).
enum class XmlNs { None, Schema, DataType, Rowset, RowsetSchema, Other };

class XmlInput {
  public:
    // Decodes and parses `bytes` (taken over, so a file's contents are not copied).
    // AdoError::NotARecordset when the bytes are not a well-formed document in a supported
    // encoding, or hold a DTD.
    AdoResult Parse(std::string bytes);

    pugi::xml_node Root() const { return document_.document_element(); }

    // An attribute's value with character references replaced and NULs restored. false
    // (with `why`) for a malformed reference. Returns a view of the raw text when nothing
    // needs replacing, else of `scratch`.
    bool Value(pugi::xml_attribute attribute, std::string& scratch, std::string_view& out,
               std::string& why) const;

    // "line L, column C" of a position inside an attribute value or a name.
    std::string Where(const char* position) const;

    // Releases the parsed document and the decoded text.
    void Clear();

  private:
    std::string text_;
    // Where the document starts in text_ (after a UTF-8 byte-order mark).
    size_t begin_ = 0;
    std::vector<size_t> nuls_;
    pugi::xml_document document_;
};

// In-scope namespace declarations while walking the document: Enter each element before
// resolving its names, Leave it afterwards.
class XmlNamespaces {
  public:
    // Adds the element's xmlns declarations; returns the mark to pass to Leave.
    size_t Enter(pugi::xml_node element, const XmlInput& input);
    void Leave(size_t mark) { bindings_.resize(mark); }

    // The namespace and local part of an element or attribute name (attributes without a
    // prefix are in no namespace; elements without one are in the default namespace).
    std::pair<XmlNs, std::string_view> Element(const char* qname) const;
    std::pair<XmlNs, std::string_view> Attribute(const char* qname) const;

    static XmlNs Classify(std::string_view uri);

  private:
    XmlNs Lookup(std::string_view prefix) const;

    std::vector<std::pair<std::string, XmlNs>> bindings_;
};
