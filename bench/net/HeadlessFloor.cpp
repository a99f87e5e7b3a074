// The least a headless online run of the game keeps resident on this system: the memory floor that
// scripts/measure-startup measures beside the game's headless peak.
//
//   headless_floor URL CA_FILE DATA_DIR
//
// It does only what the game cannot leave out, the way the game does it: the C++ runtime in use, a
// SQLite store opened in DATA_DIR (write-ahead log, one table, one row), a Bullet world with the game's
// contact pools stepping a ball on a plane, and one HTTPS GET of URL through the system's libcurl,
// opened at run time, its peer verified against CA_FILE beside the system's CA directory (as the
// game's --tracker-ca). Exit status 0 when the exchange got an answer, 1 otherwise; its peak resident
// set size is what /usr/bin/time reports.
#include <btBulletDynamicsCommon.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

bool UseTheRuntime() {
  std::map<std::string, std::vector<int>> values;
  for (int i = 0; i < 1000; ++i) values[std::to_string(i)].push_back(i);
  return values.size() == 1000;
}

bool OpenStore(const std::string& directory) {
  sqlite3* db = nullptr;
  const bool opened =
      sqlite3_open((directory + "/floor.sqlite").c_str(), &db) == SQLITE_OK &&
      sqlite3_exec(db,
                   "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS kv(k TEXT PRIMARY KEY, v);"
                   "INSERT OR REPLACE INTO kv VALUES('key', 1);",
                   nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return opened;
}

void StepAWorld() {
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 256;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  btDefaultCollisionConfiguration configuration(pools);
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  btSphereShape ballShape(0.11f);
  btVector3 inertia;
  ballShape.calculateLocalInertia(0.43f, inertia);
  btDefaultMotionState ballMotion(btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 0)));
  btRigidBody ball(0.43f, &ballMotion, &ballShape, inertia);
  btStaticPlaneShape groundShape(btVector3(0, 1, 0), 0);
  btDefaultMotionState groundMotion;
  btRigidBody ground(0, &groundMotion, &groundShape);
  world.addRigidBody(&ball);
  world.addRigidBody(&ground);
  for (int i = 0; i < 120; ++i) world.stepSimulation(1.0f / 60.0f);
  world.removeRigidBody(&ground);
  world.removeRigidBody(&ball);
}

size_t Discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

bool FetchOverHttps(const char* url, const char* caFile) {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto globalInit = reinterpret_cast<CURLcode (*)(long)>(dlsym(library, "curl_global_init"));
  auto easyInit = reinterpret_cast<CURL* (*)()>(dlsym(library, "curl_easy_init"));
  auto setopt = reinterpret_cast<CURLcode (*)(CURL*, CURLoption, ...)>(dlsym(library, "curl_easy_setopt"));
  auto perform = reinterpret_cast<CURLcode (*)(CURL*)>(dlsym(library, "curl_easy_perform"));
  auto cleanup = reinterpret_cast<void (*)(CURL*)>(dlsym(library, "curl_easy_cleanup"));
  if (!globalInit || !easyInit || !setopt || !perform || !cleanup) return false;
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
  CURL* easy = easyInit();
  if (easy == nullptr) return false;
  setopt(easy, CURLOPT_URL, url);
  setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  setopt(easy, CURLOPT_NOSIGNAL, 1L);
  setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  setopt(easy, CURLOPT_CAINFO, caFile);
  setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
  setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
  const CURLcode result = perform(easy);
  if (result != CURLE_OK)
    std::fprintf(stderr, "headless_floor: %s: curl error %d\n", url, static_cast<int>(result));
  cleanup(easy);
  return result == CURLE_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: headless_floor URL CA_FILE DATA_DIR\n");
    return 2;
  }
  const bool runtime = UseTheRuntime();
  const bool store = OpenStore(argv[3]);
  StepAWorld();
  const bool fetched = FetchOverHttps(argv[1], argv[2]);
  return runtime && store && fetched ? 0 : 1;
}
