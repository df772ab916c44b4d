/*
 * Reads version texts and puts the results in order. parse takes the text apart from its end,
 * build first, then pre-release, then the dotted numbers, and throws with the caller's untrimmed
 * text at the first part that breaks the format. The comparison runs the other way, from major
 * down to the pre-release identifiers, and sorts those into numbers and words by the same
 * isNumeric test that parse uses.
 */
#include "shared/utils/semantic_version.h"

#include <QRegularExpression>

namespace {

bool isNumeric(const QString& s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool validIdentifiers(const QStringList& parts, bool numericNoLeadingZero)
{
    static const QRegularExpression allowed(QStringLiteral("^[0-9A-Za-z-]+$"));
    for (const QString& p : parts) {
        // The pattern needs at least one character, so the empty parts of "1.0-" and "1.0-a..b"
        // are refused.
        if (!allowed.match(p).hasMatch()) return false;
        // "01" is refused, while "0" and "0a" pass.
        if (numericNoLeadingZero && isNumeric(p) && p.size() > 1 && p.startsWith(u'0')) return false;
    }
    return true;
}

quint64 number(const QString& s, const QString& text)
{
    if (!isNumeric(s) || (s.size() > 1 && s.startsWith(u'0'))) throw VersionFormatException(text);
    bool ok = false;
    const quint64 v = s.toULongLong(&ok);
    // Digits alone can still exceed 64 bits; ok turns false then.
    if (!ok) throw VersionFormatException(text);
    return v;
}

}  // namespace

SemanticVersion SemanticVersion::parse(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) throw VersionFormatException(text);
    SemanticVersion v;
    QString core = t;
    // The build is cut off before the search for '-', since it may hold one itself: "1.2.3+a-b"
    // has no pre-release.
    if (const qsizetype plus = core.indexOf(u'+'); plus >= 0) {
        v.build = core.mid(plus + 1);
        core.truncate(plus);
        if (!validIdentifiers(v.build.split(u'.'), false)) throw VersionFormatException(text);
    }
    if (const qsizetype dash = core.indexOf(u'-'); dash >= 0) {
        v.preRelease = core.mid(dash + 1).split(u'.');
        core.truncate(dash);
        if (!validIdentifiers(v.preRelease, true)) throw VersionFormatException(text);
    }
    const QStringList numbers = core.split(u'.');
    if (numbers.size() > 3) throw VersionFormatException(text);
    v.major = number(numbers.value(0), text);
    if (numbers.size() > 1) v.minor = number(numbers[1], text);
    if (numbers.size() > 2) v.patch = number(numbers[2], text);
    return v;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& o) const
{
    if (auto c = major <=> o.major; c != 0) return c;
    if (auto c = minor <=> o.minor; c != 0) return c;
    if (auto c = patch <=> o.patch; c != 0) return c;
    // A pre-release ranks below the release itself.
    if (preRelease.isEmpty() != o.preRelease.isEmpty())
        return preRelease.isEmpty() ? std::strong_ordering::greater : std::strong_ordering::less;
    for (qsizetype i = 0; i < std::min(preRelease.size(), o.preRelease.size()); ++i) {
        const QString& a = preRelease[i];
        const QString& b = o.preRelease[i];
        const bool na = isNumeric(a), nb = isNumeric(b);
        if (na && nb) {
            if (auto c = a.toULongLong() <=> b.toULongLong(); c != 0) return c;
        } else if (na != nb) {
            // A number ranks below a word, so "1.0.0-1" comes before "1.0.0-alpha".
            return na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (const int c = a.compare(b); c != 0) {
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        }
    }
    // With all shared identifiers equal, the longer list ranks higher: "alpha" comes before
    // "alpha.1".
    return preRelease.size() <=> o.preRelease.size();
}
