#pragma once
// The accounts of the local account service in a file, so that a restarted service knows them:
// every account with its characters, skins, records and salted password hash, and the counters
// of new ids. The servers, the guild and the skins for sale are the service's own and are not
// kept. A file is replaced whole: written under a temporary name, then renamed over the old one.

#include <filesystem>
#include <string>

#include "account_service/account_store.hpp"
#include "base/result.hpp"

namespace qlm::account_service {

// The file's text for the accounts of `store`.
std::string account_file_text(const AccountStore& store);
// Replaces the accounts and counters of `store` by those of the file's text; an error that names
// what is wrong, leaving `store` as it was, when the text is not such a file.
base::Result<void> read_account_file_text(std::string_view text, AccountStore& store);

// The same for a file: a missing file is an error, as is one that cannot be read.
base::Result<void> read_account_file(const std::filesystem::path& file, AccountStore& store);
base::Result<void> write_account_file(const std::filesystem::path& file, const AccountStore& store);

}  // namespace qlm::account_service
