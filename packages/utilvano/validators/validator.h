#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace utilvano {

using OptionalText = std::optional<QString>;

// One rule of a form field. Rules keep no state between calls and never change the text.
class Validator {
public:
    virtual ~Validator() = default;
    virtual bool hasError(const OptionalText& text) const = 0;
    virtual QString getMessage() const = 0;
};

class RequiredValidator : public Validator {
public:
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;
};

class EmailValidator : public Validator {
public:
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;
    // True for an acceptable address and for a blank text.
    static bool validate(const OptionalText& text);
};

class CpfValidator : public Validator {
public:
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;
};

class CnpjValidator : public Validator {
public:
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;
};

// CPF up to 11 digits, CNPJ from 12 on; a text without digits passes.
class CnpjCpfValidator : public Validator {
public:
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;
};

// A pt-BR number ("1.234,5"); the empty text is not one.
class DoubleValidator : public Validator {
public:
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;
};

// The two bounds read the text as a pt-BR number; put DoubleValidator before them unless the
// field only lets digits and commas in, since a text that is no number throws FormatException.
class GreaterThanValidator : public Validator {
public:
    explicit GreaterThanValidator(double value) : value(value) {}
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;
    const double value;
};

class ValorMaximoValidator : public Validator {
public:
    explicit ValorMaximoValidator(double value) : value(value) {}
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;
    const double value;
};

// A screen's own check: `check` returns true when the text is wrong.
class CustomValidator : public Validator {
public:
    using Check = std::function<bool(const OptionalText&)>;
    CustomValidator(Check check, QString message) : m_check(std::move(check)), m_message(std::move(message)) {}
    bool hasError(const OptionalText& text) const override;
    QString getMessage() const override;

private:
    Check m_check;
    QString m_message;
};

}  // namespace utilvano
