// Vorlix - the setup of the next operation.
#include "SetupRecord.h"

namespace vorlix::setup {

// Gives the form of an encryption word that suits the function in force: word is compared, case
// included, with the first column only, so "Encrypt" becomes "Decrypt" when decrypting, while
// "decrypt" itself finds no row and gives a null string.
QString TxtEncDec(const QString &word, bool encrypting) {
    static const char *const kWords[][2] = {
        {"Encrypt", "Decrypt"},       {"encrypt", "decrypt"},       {"Encryption", "Decryption"},
        {"encryption", "decryption"}, {"Encrypted", "Decrypted"},   {"encrypted", "decrypted"},
        {"Encrypting", "Decrypting"}, {"encrypting", "decrypting"},
    };
    for (const auto &w : kWords) {
        if (word == QLatin1String(w[0])) {
            return QLatin1String(encrypting ? w[0] : w[1]);
        }
    }
    return QString();
}

} // namespace vorlix::setup
