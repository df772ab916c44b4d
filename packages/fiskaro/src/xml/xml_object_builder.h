#pragma once

#include "fiskaro/src/xml/xml_element.h"

namespace fiskaro {

// The base of every fiscal record. A record is constructed from business values (each text
// passed through the field rule), builds its element with `build` and is filled back from an
// element with `parse`, which checks nothing. Building what `parse` made of a built element gives
// the same element.
class XmlObjectBuilder {
public:
    virtual ~XmlObjectBuilder() = default;
    // `parent` is the element under construction one level up; only a few records read it.
    virtual XmlElement build(const XmlElement* parent = nullptr) const = 0;
    virtual void parse(const XmlElement& element) = 0;
};

// A new record filled from the element; nothing reaches the caller when parsing fails.
template <class T>
T parseRecord(const XmlElement& element)
{
    T record;
    record.parse(element);
    return record;
}

}  // namespace fiskaro
