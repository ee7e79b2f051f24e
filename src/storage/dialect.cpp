/*
 * Returns the MySQL dialect for Engine::mysql and the SQLite dialect for any other engine.
 */
#include "storage/dialect.h"

namespace newsvane {

const SqlDialect& sqlite_dialect();
const SqlDialect& mysql_dialect();

const SqlDialect& dialect_for(Engine engine) {
    return engine == Engine::mysql ? mysql_dialect() : sqlite_dialect();
}

} // namespace newsvane
