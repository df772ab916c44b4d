#pragma once

#include <charconv>
#include <optional>
#include <string>

#include <QDateTime>
#include <QString>

// The text form of a store: "name: value" entries joined by ",\n" and closed by "\n    ". It is
// only compared with itself (the change hash of a sale), so numbers use the shortest exact form
// and the building stays cheap for sales of hundreds of items.
class TextoStore {
public:
    explicit TextoStore(std::string& out) : out_(out) {}

    TextoStore& nome(const char* n)
    {
        if (!first_) out_ += ",\n";
        first_ = false;
        out_ += n;
        out_ += ": ";
        return *this;
    }
    void raw(const char* v) { out_ += v; }
    void raw(const std::string& v) { out_ += v; }
    void null() { out_ += "null"; }
    void value(bool v) { out_ += v ? "true" : "false"; }
    void value(int v) { out_ += std::to_string(v); }
    void value(double v)
    {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, r.ptr);
    }
    void value(const QString& v) { out_ += v.toStdString(); }
    void value(const QDateTime& v) { out_ += v.toString(Qt::ISODateWithMs).toStdString(); }
    template <typename T>
    void value(const std::optional<T>& v)
    {
        if (v) value(*v);
        else null();
    }
    // An enumeration member as "Enum.member".
    void enumValue(const char* enumName, const char* member)
    {
        out_ += enumName;
        out_ += '.';
        out_ += member;
    }

    template <typename T>
    TextoStore& add(const char* n, const T& v)
    {
        nome(n);
        value(v);
        return *this;
    }
    // Common fields have no text of their own: a change of an id or a time alone does not show.
    TextoStore& addBase(const char* n = "base")
    {
        nome(n);
        out_ += "Instance of 'BaseStoreFields'";
        return *this;
    }
    // A list of child texts.
    template <typename List, typename Fn>
    TextoStore& addList(const char* n, const List& items, Fn&& textOf)
    {
        nome(n);
        out_ += '[';
        bool firstItem = true;
        for (const auto& i : items) {
            if (!firstItem) out_ += ", ";
            firstItem = false;
            textOf(i);
        }
        out_ += ']';
        return *this;
    }
    void end() { out_ += "\n    "; }

private:
    std::string& out_;
    bool first_ = true;
};
