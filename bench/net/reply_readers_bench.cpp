// How long the menus wait on the main thread for the largest replies: a full character list
// and a legends page.
#include <benchmark/benchmark.h>

#include <string>

#include "net/account_replies.hpp"
#include "net/fame_replies.hpp"

namespace {

// Builds XML replies in memory and times the parsers on them, so no network or disk time enters
// the figures. Each benchmark finishes its reply before the timed loop and parses that same string
// on every iteration, handing the result to DoNotOptimize so that the work cannot be dropped.
// Throughput is counted in bytes of reply, which makes replies of different lengths comparable.
std::string character_list(int characters, int servers) {
  std::string xml = "<Chars nextCharId=\"40\" maxNumChars=\"20\">";
  for (int i = 0; i < characters; ++i) {
    xml += "<Char id=\"" + std::to_string(i) + "\"><ObjectType>782</ObjectType><Level>20</Level><Exp>123456</Exp>"
           "<CurrentFame>900</CurrentFame><Equipment>2593,2612,2650,2768,-1,-1,-1,-1,-1,-1,-1,-1</Equipment>"
           "<Tex1>0</Tex1><Tex2>0</Tex2><Texture>0</Texture><Dead>false</Dead></Char>";
  }
  xml += "<Account><AccountId>1</AccountId><Name>Player</Name><Credits>1000</Credits><Stats><Fame>5000</Fame>";
  for (int t = 0; t < 14; ++t) {
    xml += "<ClassStats objectType=\"" + std::to_string(768 + t) + "\"><BestLevel>20</BestLevel><BestFame>800</BestFame></ClassStats>";
  }
  xml += "</Stats></Account><OwnedSkins>900,901,902</OwnedSkins><News>";
  for (int n = 0; n < 10; ++n) xml += "<Item><Title>Died</Title><TagLine>Level 20</TagLine><Link>fame:12</Link><Date>1700000000</Date></Item>";
  xml += "</News><Servers>";
  for (int s = 0; s < servers; ++s) {
    xml += "<Server><Name>Server " + std::to_string(s) + "</Name><DNS>127.0.0.1</DNS><Port>2050</Port><Usage>0.5</Usage></Server>";
  }
  return xml + "</Servers></Chars>";
}

// The argument is the number of characters, while the server list stays at 30. At 1 the account,
// news and servers make up most of the reply; at 200 the characters do, so the runs separate the
// fixed cost from the cost per character.
void BM_ParseChars(benchmark::State& state) {
  const std::string reply = character_list(static_cast<int>(state.range(0)), 30);
  for (auto _ : state) benchmark::DoNotOptimize(qlm::net::parse_chars(reply));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ParseChars)->Arg(1)->Arg(20)->Arg(200);

void BM_ParseFameList(benchmark::State& state) {
  std::string reply = "<FameList>";
  // The elements are identical, so the reply's length depends only on this count.
  for (int i = 0; i < 100; ++i) {
    reply += "<FameListElem accountId=\"1\" charId=\"2\"><Name>Someone</Name><ObjectType>782</ObjectType>"
             "<Equipment>2593,2612,2650,2768</Equipment><TotalFame>12000</TotalFame></FameListElem>";
  }
  reply += "</FameList>";
  for (auto _ : state) benchmark::DoNotOptimize(qlm::net::parse_fame_list(reply));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ParseFameList);

}  // namespace

BENCHMARK_MAIN();
