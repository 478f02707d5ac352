#include "account_service/account_store.hpp"

namespace qlm::account_service {

AccountStore AccountStore::sample(uint16_t world_port) {
  AccountStore store;
  Account& tester = store.add_account("tester@zarnhollow.test", "lantern", "Tester");
  tester.fame = 120;
  tester.chars.push_back({store.next_char_id++, 0x0300, 5, 400, 40, false, {2560, 2816, -1, -1}, ""});
  tester.chars.push_back({store.next_char_id++, 0x0310, 12, 3000, 80, true, {-1, -1, -1, -1}, "Hollow Wraith"});
  store.add_account("second@zarnhollow.test", "ember", "Second");
  store.servers.push_back({"Local", "127.0.0.1", world_port});
  return store;
}

Account& AccountStore::add_account(std::string email, std::string password, std::string name) {
  Account account;
  account.id = next_account_id++;
  account.email = email;
  account.password = std::move(password);
  account.name = std::move(name);
  return accounts[email] = std::move(account);
}

Account* AccountStore::sign_in(const std::string& email, const std::string& password) {
  const auto it = accounts.find(email);
  if (it == accounts.end() || it->second.password != password) return nullptr;
  return &it->second;
}

const Character* AccountStore::find_character(int32_t account_id, int32_t char_id) const {
  for (const auto& [email, account] : accounts) {
    if (account.id != account_id) continue;
    for (const Character& character : account.chars)
      if (character.id == char_id) return &character;
  }
  return nullptr;
}

}  // namespace qlm::account_service
