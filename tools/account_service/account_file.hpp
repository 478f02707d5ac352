#pragma once
// The accounts of the local account service in a file, so that a restarted service knows them:
// every account with its characters, skins, records and salted password hash, and the counters
// of new ids. The servers, the guild boards and the skins for sale are the service's own and are
// not kept. A file is replaced whole: written under a temporary name, then renamed over the old
// one. It is read and written in pieces, one account at a time, so that a large file is never
// held whole in memory.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "account_service/account_store.hpp"
#include "base/result.hpp"

namespace qlm::account_service {

// The file's text for the accounts of `store`, handed to `sink` piece by piece in order.
void write_account_file_text(const AccountStore& store, const std::function<void(std::string_view)>& sink);
// The same, whole.
std::string account_file_text(const AccountStore& store);
// The SHA-256 of the file's text, to tell whether the accounts have changed since they were saved.
std::array<unsigned char, 32> account_file_digest(const AccountStore& store);

// Replaces the accounts and counters of `store` by those of the file's text; an error that names
// what is wrong and where, leaving `store` as it was, when the text is not such a file.
base::Result<void> read_account_file_text(std::string_view text, AccountStore& store);

// The same for a file: a missing file is an error, as is one that cannot be read.
base::Result<void> read_account_file(const std::filesystem::path& file, AccountStore& store);
base::Result<void> write_account_file(const std::filesystem::path& file, const AccountStore& store);

}  // namespace qlm::account_service
