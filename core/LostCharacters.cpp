/*
 * Builds the message reporting how many characters a Shift_JIS conversion turned into "?".
 */
#include "core/LostCharacters.h"

#include "core/Numbers.h"

namespace kolbran {

QString LostCharactersText(const QString& name, int64_t count)
{
    return QStringLiteral(u"「") + name + QStringLiteral(u"」の Shift_JIS にない文字") +
           StrNumber(qint64(count)) + QStringLiteral(u" 個を「?」にしました。");
}

}  // namespace kolbran
