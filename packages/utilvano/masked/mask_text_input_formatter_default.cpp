#include "utilvano/masked/mask_text_input_formatter_default.h"

#include "utilvano/extensions/text_support.h"

#include <algorithm>

namespace utilvano {

namespace {

constexpr QChar digitSlot = u'#';

int digitsIn(const QString& text, qsizetype from, qsizetype to)
{
    int count = 0;
    for (qsizetype k = from; k < to; ++k)
        count += text::isAsciiDigit(text.at(k)) ? 1 : 0;
    return count;
}

QString onlyDigits(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (text::isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

// Text position just behind the `count`-th digit of `shown` (0 for none).
int positionAfterDigits(const QString& shown, int count)
{
    if (count <= 0)
        return 0;
    int seen = 0;
    for (qsizetype k = 0; k < shown.size(); ++k) {
        if (text::isAsciiDigit(shown.at(k)) && ++seen == count)
            return int(k + 1);
    }
    return int(shown.size());
}

}  // namespace

MaskTextInputFormatterDefault::MaskTextInputFormatterDefault(QString mask, const std::optional<QString>& initialText)
    : m_mask(std::move(mask))
{
    prime(initialText);
}

void MaskTextInputFormatterDefault::prime(const std::optional<QString>& initialText)
{
    if (initialText)
        formatEditUpdate(TextEditValue::collapsed({}, 0), TextEditValue::caretAtEnd(*initialText));
}

int MaskTextInputFormatterDefault::capacity(const QString& mask)
{
    return int(mask.count(digitSlot));
}

QString MaskTextInputFormatterDefault::maskText(const QString& mask, const QString& text)
{
    const QString digits = onlyDigits(text);
    QString shown;
    qsizetype next = 0;
    for (QChar m : mask) {
        if (next == digits.size())
            break;
        shown.append(m == digitSlot ? digits.at(next++) : m);
    }
    return shown;
}

MaskTextInputFormatterDefault::Edit MaskTextInputFormatterDefault::applyEdit(const TextEditValue& oldValue,
                                                                            const TextEditValue& newValue,
                                                                            int capacity)
{
    // The proposed text holds the old digits with the edit applied, so its digits are the new
    // state and the digits in front of its caret say where the caret belongs.
    const QString& proposed = newValue.text;
    const int caret = newValue.selectionExtent >= 0 && newValue.selectionExtent <= proposed.size()
        ? newValue.selectionExtent
        : int(proposed.size());
    Edit edit;
    edit.digits = onlyDigits(proposed);
    edit.caretDigits = digitsIn(proposed, 0, caret);

    // Only punctuation went away: the mask would write it again at once, so the digit it stands
    // by goes with it (the one after it for a forward delete, else the one before).
    const bool onlyPunctuationRemoved = proposed.size() < oldValue.text.size() && edit.digits == onlyDigits(oldValue.text);
    if (onlyPunctuationRemoved) {
        const bool forward = oldValue.selectionBase == oldValue.selectionExtent && oldValue.selectionExtent == caret;
        if (forward && edit.caretDigits < edit.digits.size()) {
            edit.digits.remove(edit.caretDigits, 1);
        } else if (!forward && edit.caretDigits > 0) {
            edit.digits.remove(--edit.caretDigits, 1);
        }
    }

    edit.digits.truncate(capacity);
    edit.caretDigits = std::min(edit.caretDigits, capacity);
    return edit;
}

TextEditValue MaskTextInputFormatterDefault::show(const Edit& edit)
{
    m_digits = edit.digits.left(capacity(m_mask));
    const QString shown = maskText(m_mask, m_digits);
    return TextEditValue::collapsed(shown, positionAfterDigits(shown, edit.caretDigits));
}

TextEditValue MaskTextInputFormatterDefault::formatEditUpdate(const TextEditValue& oldValue,
                                                              const TextEditValue& newValue)
{
    return show(applyEdit(oldValue, newValue, capacity(m_mask)));
}

CpfCnpjTextInputFormatter::CpfCnpjTextInputFormatter(const std::optional<QString>& initialText)
    : MaskTextInputFormatterDefault(maskFor(int(text::extractNumbers(initialText).size())))
{
    prime(initialText);
}

TextEditValue CpfCnpjTextInputFormatter::formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue)
{
    // The layout follows the digits the edit leaves, so deleting punctuation in the middle of a
    // twelve-digit CNPJ that takes a digit along also falls back to the CPF layout.
    const Edit edit = applyEdit(oldValue, newValue, capacity(cnpjMask));
    setMask(maskFor(int(edit.digits.size())));
    return show(edit);
}

}  // namespace utilvano
