#pragma once

#include <QString>

namespace utilvano {

// A field's text with its selection; base == extent is a caret. -1 means no selection known.
struct TextEditValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;

    static TextEditValue collapsed(const QString& text, int caret) { return {text, caret, caret}; }
    static TextEditValue caretAtEnd(const QString& text) { return collapsed(text, int(text.size())); }
    bool operator==(const TextEditValue&) const = default;
};

// An edit filter: takes the field's previous value and the value the edit proposes and returns
// the value the field shows.
class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) = 0;
};

// Keeps only the characters of `allowed` (the filter in front of the amount formatters).
class AllowCharactersInputFormatter : public TextInputFormatter {
public:
    explicit AllowCharactersInputFormatter(QString allowed) : m_allowed(std::move(allowed)) {}
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) override;

private:
    QString m_allowed;
};

}  // namespace utilvano
