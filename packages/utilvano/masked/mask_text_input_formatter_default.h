#pragma once

#include "utilvano/masked/text_input_formatter.h"

#include <optional>

namespace utilvano {

// Mask formatter: '#' takes one digit, every other mask character is written by the formatter,
// lazily (only once a digit follows it). Digits beyond the mask are dropped. The edit is worked
// out from the previous and the proposed text, so typing, deleting, replacing a selection and
// pasting anywhere in the field all keep the caret next to the digits it stood by.
class MaskTextInputFormatterDefault : public TextInputFormatter {
public:
    explicit MaskTextInputFormatterDefault(QString mask, const std::optional<QString>& initialText = std::nullopt);

    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) override;

    const QString& getMask() const { return m_mask; }
    // The digits shown after the last edit, without the mask characters.
    const QString& getUnmaskedText() const { return m_digits; }
    QString getMaskedText() const { return maskText(m_mask, m_digits); }

    // The digits of `text` laid out in `mask`, as the field would show them.
    static QString maskText(const QString& mask, const QString& text);
    // How many digits `mask` holds.
    static int capacity(const QString& mask);

protected:
    struct Edit {
        QString digits;
        int caretDigits = 0;  // digits before the caret
    };

    // The digits after the edit, at most `capacity` of them.
    static Edit applyEdit(const TextEditValue& oldValue, const TextEditValue& newValue, int capacity);
    TextEditValue show(const Edit& edit);
    void setMask(const QString& mask) { m_mask = mask; }
    void prime(const std::optional<QString>& initialText);

private:
    QString m_mask;
    QString m_digits;
};

// CPF or CNPJ in one field: up to 11 digits in the CPF layout, from the twelfth on in the CNPJ
// layout, and back when digits are deleted.
class CpfCnpjTextInputFormatter : public MaskTextInputFormatterDefault {
public:
    static inline const QString cpfMask = QStringLiteral("###.###.###-###");
    static inline const QString cnpjMask = QStringLiteral("##.###.###/####-##");

    explicit CpfCnpjTextInputFormatter(const std::optional<QString>& initialText = std::nullopt);

    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) override;

    static const QString& maskFor(int digitCount) { return digitCount < 12 ? cpfMask : cnpjMask; }
};

}  // namespace utilvano
