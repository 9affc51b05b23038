// PostgreSQL for the line database tests: the cluster that the ctest
// fixture line_db started (its folder in MORSK_TEST_PG), or one of a
// test's own that it may stop and start. Without PostgreSQL the tests
// skip, saying so; under CI (CI or MORSK_REQUIRE_POSTGRES set) they fail.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace morsk::test {

inline bool PostgresRequired()
{
    return std::getenv("CI") || std::getenv("MORSK_REQUIRE_POSTGRES");
}

inline std::string ClusterUri(const std::string& folder, const std::string& database)
{
    return "postgresql:///" + database + "?host=" + folder + "&user=morsk";
}

// A new, empty database `name` on the cluster in `folder`. Empty, with
// the reason, when there is none.
inline std::string CreateDatabase(const std::string& folder, const std::string& name, std::string& why)
{
    PGconn* admin = PQconnectdb(ClusterUri(folder, "postgres").c_str());
    if (PQstatus(admin) != CONNECTION_OK) {
        why = std::string("PostgreSQL in ") + folder + ": " + PQerrorMessage(admin);
        PQfinish(admin);
        return {};
    }
    for (const std::string sql : {std::string("SET client_min_messages = warning"), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", "CREATE DATABASE " + name}) {
        PGresult* r = PQexec(admin, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            why = sql + ": " + PQresultErrorMessage(r);
        PQclear(r);
        if (!ok) {
            PQfinish(admin);
            return {};
        }
    }
    PQfinish(admin);
    return ClusterUri(folder, name);
}

// The fixture's cluster, or why there is none.
inline std::string FixtureCluster(std::string& why)
{
    const char* folder = std::getenv("MORSK_TEST_PG");
    if (!folder) {
        why = "MORSK_TEST_PG is not set: run the line database tests through ctest (fixture line_db)";
        return {};
    }
    const std::string unavailable = ReadFile(std::string(folder) + "/unavailable");
    if (!unavailable.empty()) {
        why = unavailable;
        return {};
    }
    return folder;
}

// A fresh database `name` on the fixture's cluster, or the test ends: a
// skip that names the reason, a failure under CI.
#define MORSK_LINE_DATABASE(uri, name)                                                    \
    std::string uri;                                                                      \
    {                                                                                     \
        std::string why_;                                                                 \
        const std::string folder_ = ::morsk::test::FixtureCluster(why_);                  \
        if (!folder_.empty())                                                             \
            uri = ::morsk::test::CreateDatabase(folder_, name, why_);                     \
        if (uri.empty()) {                                                                \
            if (::morsk::test::PostgresRequired())                                        \
                FAIL() << why_;                                                           \
            GTEST_SKIP() << "no PostgreSQL: " << why_;                                    \
        }                                                                                 \
    }

// A cluster of the test's own (tools/pg-test-cluster.sh), which it may
// stop and start; removed at the end.
class OwnCluster {
public:
    OwnCluster() : folder_(MakeFolder()) {}
    ~OwnCluster()
    {
        Script("remove");
        std::remove((folder_ + ".out").c_str());
    }
    bool Start() { return Script("start") && ReadFile(folder_ + "/unavailable").empty(); }
    bool Stop() { return Script("stop"); }
    const std::string& folder() const { return folder_; }
    std::string unavailable() const { return ReadFile(folder_ + "/unavailable"); }

private:
    static std::string MakeFolder()
    {
        // Short, and where the postgres user can reach it.
        char name[] = "/tmp/morsk-pg-XXXXXX";
        const char* made = ::mkdtemp(name);
        return made ? made : "";
    }
    bool Script(const char* action)
    {
        const std::string command =
            std::string(MORSK_PG_CLUSTER) + " " + action + " " + folder_ + " > " + folder_ + ".out 2>&1";
        return !folder_.empty() && std::system(command.c_str()) == 0;
    }
    std::string folder_;
};

}  // namespace morsk::test
