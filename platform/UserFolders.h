#pragma once

#include <string>
#include <vector>

// The folders of the current user for one product, created on demand with access for the user
// alone (mode 0700; folders that already exist keep their permissions). Each result ends in '/';
// an empty result means the folder could not be found or made.
namespace Platform
{
// $XDG_DATA_HOME/<company>/<product>/ (default ~/.local/share): saves, demos, logs.
std::string UserDataFolder(const std::string& company, const std::string& product);
// $XDG_CONFIG_HOME/<company>/<product>/ (default ~/.config): settings.
std::string UserSettingsFolder(const std::string& company, const std::string& product);
// $XDG_RUNTIME_DIR/<company>/<product>/ when the session has one, else the settings folder: the
// single-instance lock and wake socket.
std::string UserRuntimeFolder(const std::string& company, const std::string& product);

// The folders above as they are named, neither made nor checked, for a message about one that
// cannot be made; empty when no base folder is known (no home folder, no variable).
std::string UserDataFolderName(const std::string& company, const std::string& product);
std::string UserRuntimeFolderName(const std::string& company, const std::string& product);

// The base folders themselves (without company and product), not created; empty when unknown.
std::string UserDataHome();
std::string UserConfigHome();

// Creates the folder and its missing parents with mode 0700; true when it exists afterwards.
bool CreatePrivateFolder(const std::string& path);

// A new folder of the user's alone (mode 0700) under the system's temporary folder ($TMPDIR when
// it holds an absolute path, else /tmp), named by the prefix, this process's id and a unique
// ending; ends in '/'. Empty when none could be made.
std::string CreatePrivateTempFolder(const std::string& prefix);
// The folders CreatePrivateTempFolder made with this prefix for processes that have ended, as a
// killed one leaves them: the user's own, never a link.
std::vector<std::string> OrphanedPrivateTempFolders(const std::string& prefix);
} // namespace Platform
