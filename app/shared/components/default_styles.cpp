/*
 * Marks required labels and cuts texts by line breaks, not by wrapped lines.
 */
#include "shared/components/default_styles.h"

QString DefaultStyles::inputLabel(const QString& label, bool required)
{
    return required ? QStringLiteral("* ") + label : label;
}

QString DefaultStyles::limitLines(const QString& text, int maxLines)
{
    qsizetype end = -1;
    for (int line = 0; line < maxLines; ++line) {
        // For "a\nb\nc" and two lines, end goes 1, then 3, leaving "a\nb".
        end = text.indexOf(u'\n', end + 1);
        if (end < 0) return text;
    }
    return text.left(end);
}
