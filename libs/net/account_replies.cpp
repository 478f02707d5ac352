/*
 * Turns the account service's XML replies into records or error texts. The parse functions hand
 * the reply to a shared reader and work on its root element; parse_chars then fills one
 * CharListReply section by section through the small readers above it. Elements are matched by
 * local name, so a namespace prefix makes no difference. Sections are looked up only at their
 * expected level, and a missing one leaves the record's defaults in place.
 */
#include "net/account_replies.hpp"

#include "net/reply_xml.hpp"

namespace qlm::net {
namespace {

using base::Error;

CharEntry read_char(pugi::xml_node element) {
  CharEntry c;
  c.id = attribute_i32(element, "id");
  c.object_type = child_object_type(element, "ObjectType");
  c.level = child_i32(element, "Level");
  c.dead = child_bool(element, "Dead");
  c.exp = child_i32(element, "Exp");
  c.current_fame = child_i32(element, "CurrentFame");
  c.equipment = child_equipment(element, "Equipment");
  c.tex1 = child_i32(element, "Tex1");
  c.tex2 = child_i32(element, "Tex2");
  c.texture = child_i32(element, "Texture");
  return c;
}

// Fills only the account's share of the reply, so the characters already collected in `out` stay
// as they are.
void read_account(pugi::xml_node account, CharListReply& out) {
  out.account_id = child_i32(account, "AccountId");
  out.account_name = child_string(account, "Name");
  out.credits = child_i32(account, "Credits");
  out.next_char_slot_price = child_i32(account, "NextCharSlotPrice");
  out.next_char_slot_currency = child_i32(account, "NextCharSlotCurrency");
  const pugi::xml_node stats = first_child_named(account, "Stats");
  // Without Stats, fame stays 0 and class_stats stays empty.
  if (!stats) return;
  out.fame = child_i32(stats, "Fame");
  for (const pugi::xml_node element : stats.children()) {
    if (element.type() != pugi::node_element || local_name(element) != "ClassStats") continue;
    const auto key = reply_attribute(element, "objectType");
    const auto type = key ? parse_reply_int(*key) : std::nullopt;
    // A missing or unreadable objectType files the entry under class 0. A repeated class replaces
    // the whole earlier entry, including a field that the later element leaves out.
    out.class_stats[low_16(type.value_or(0))] = {child_i32(element, "BestLevel"), child_i32(element, "BestFame")};
  }
}

NewsItem read_news_item(pugi::xml_node element) {
  // Positional initialisation: the order here must follow the field order of NewsItem.
  return {child_string(element, "Icon"), child_string(element, "Title"), child_string(element, "TagLine"),
          child_string(element, "Link"), child_i64(element, "Date")};
}

ServerEntry read_server(pugi::xml_node element) {
  ServerEntry s;
  s.name = child_string(element, "Name");
  s.dns = child_string(element, "DNS");
  // The port is read wide and then cut to its low 16 bits: 70000 becomes 70000 - 65536 = 4464.
  // Without a Port element it is 2050.
  s.port = low_16(child_i64(element, "Port", 2050));
  s.admin_only = child_bool(element, "AdminOnly");
  s.usage = parse_reply_float(child_string(element, "Usage"));
  s.usage_text = child_string(element, "UsageText");
  return s;
}

// Calls `read` for every child element of `parent` with that local name, in document order.
template <class Read>
void each_child_named(pugi::xml_node parent, std::string_view name, Read read) {
  // Direct children only; text and comment nodes are passed over.
  for (const pugi::xml_node element : parent.children()) {
    if (element.type() == pugi::node_element && local_name(element) == name) read(element);
  }
}

}  // namespace

std::optional<std::string> parse_error_reply(std::string_view reply) {
  // A reply that does not parse gives nothing here, just like one whose root is not an error.
  const auto document = parse_reply_document(reply);
  if (!document) return std::nullopt;
  return error_reply_text(reply_root(**document));
}

base::Status parse_success_reply(std::string_view reply) {
  return read_reply(reply, [](pugi::xml_node root) -> base::Status {
    if (local_name(root) == "Success") return {};
    return Error{"unexpected answer"};
  });
}

base::Result<CharListReply> parse_chars(std::string_view reply) {
  return read_reply(reply, [](pugi::xml_node root) -> base::Result<CharListReply> {
    if (local_name(root) != "Chars") return Error{"expected <Chars>, got <" + std::string(local_name(root)) + ">"};
    CharListReply out;
    out.next_char_id = attribute_i32(root, "nextCharId");
    out.max_num_chars = attribute_i32(root, "maxNumChars");
    each_child_named(root, "Char", [&](pugi::xml_node e) { out.chars.push_back(read_char(e)); });
    if (const pugi::xml_node account = first_child_named(root, "Account")) read_account(account, out);
    if (const auto skins = reply_child_text(root, "OwnedSkins")) {
      for (const auto& skin : parse_reply_list(*skins)) {
        // Unreadable pieces are dropped, whereas the equipment list keeps a -1 in their place;
        // skins have no positions to preserve.
        if (skin) out.owned_skins.push_back(low_16(*skin));
      }
    }
    // With no News element this gets pugixml's null node, whose child range is empty, so nothing
    // is read. The same holds for Servers below.
    each_child_named(first_child_named(root, "News"), "Item",
                     [&](pugi::xml_node e) { out.news.push_back(read_news_item(e)); });
    each_child_named(first_child_named(root, "Servers"), "Server",
                     [&](pugi::xml_node e) { out.servers.push_back(read_server(e)); });
    return out;
  });
}

}  // namespace qlm::net
