/*
 * Maps message keys to the texts the installer shows. One source is a fixed English table built on
 * first use; the other is the language file, read whenever SelectedLanguage is not "0". SetupText
 * chooses between them, and EnglishText reads only the table. A key that neither source holds
 * yields an empty string, so a caller cannot tell a missing key from an empty text.
 */
#include "setup/rules/MessageTexts.h"

#include <map>

#include "setup/rules/Languages.h"
#include "setup/rules/SetupState.h"

namespace {

const std::map<std::string, std::string>& English()
{
    // A function-local static is built once on the first call and then shared. Keys match exactly
    // and case-sensitively. A "^" in a text is a mark that callers fill with a value.
    static const std::map<std::string, std::string> texts = {
        {"S_FormMessageSetup", "Setup"},
        {"S_FormMessageNext", "Next"},
        {"S_FormMessageCancel", "Cancel"},
        {"S_FormMessageBack", "Back"},
        {"S_FormMessagePreparing...", "Preparing to install"},
        {"S_FormMessageTheInstallation...",
         "The Installation Wizard is collecting relevant installation information."},
        {"S_FormMessageInformation", "Information"},
        {"S_FormMessageYouAlreadyTo...",
         "You already to install the laster version, the installation program will end installation !!"},
        {"S_FormMessageConfirmation", "Confirmation"},
        {"S_FormMessageSetupWill...",
         "Setup will remove the older version software previously installed prior to installation !! "
         "Continue ?(Y/N)"},
        {"S_FormMessagePlesaeUpdate...", "Please update 'Lograin' to v1.21 or later version."},
        {"S_FormMessageAreYou...", "Are you sure you want to exit Installation Wizard for ^ ?(Y/N)"},
        {"S_FormMessageCanNot...", "Can not create ^ directory."},
        {"S_FormMessageInstalling", "Installing"},
        {"S_FormMessageIsConfigure...", "is configuring your new software installation."},
        {"S_FormMessageSetupStatus", "Setup Status"},
        {"S_FormMessageRegisterendComponent", "Registering Component"},
        {"S_FormMessageCreate...", "Create Shortcut Entries"},
        {"S_FormMessageCopyFile...", "Copy file ^ fail, please reinstall after restart the computer !!"},
        {"S_FormMessageWelcome", "Welcome"},
        {"S_FormMessageWelcoemTo...", "Welcome to the Installation Wizard ."},
        {"S_FormMessageTheInstallation2...", "The Installation Wizard will allow you to modify, repair, or remove"},
        {"S_FormMessageLicense2",
         "Click ' Cancel ' to exit setup and then close all the related programs that you are running. "
         "Otherwise, Click ' Next ' to continue the setup process."},
        {"S_FormMessageLicenseAgreement", "License Agreement"},
        {"S_FormMessagePleaseRead...", "Please read the following license agreement carefully."},
        {"S_FormMessageChoose...", "Choose Destination Location"},
        {"S_FormMessageSelectFolder...", "Select folder where setup will install files."},
        {"S_FormMessageTheInstallation3...", "The Installation Wizard will install ^"},
        {"S_FormMessageToInstall...", " in the following folder."},
        {"S_FormMessageSelectShortcutFolder", "Select Shortcut Folder"},
        {"S_FormMessageSetFolder...", "Set folder name where setup will add program icons."},
        {"S_FormMessageFinish", "Finish"},
    };
    return texts;
}

} // namespace

std::string EnglishText(const std::string& key)
{
    auto it = English().find(key);
    // Using find instead of at makes an unknown key return an empty string rather than throw.
    return it == English().end() ? std::string() : it->second;
}

std::string SetupText(const std::string& key)
{
    // Only the exact value "0" selects the built-in table. Any other value, even "English", reads
    // the language file.
    if (SelectedLanguage == "0") return EnglishText(key);
    // Each message key is a section of the language file, with its text under the entry "String".
    // When no language file is open, the text is empty.
    return GetLanguageString(key, "String");
}
