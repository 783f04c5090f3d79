#pragma once
// Search tests over dictionaries built from texts of the corpora.
#include "core/search/search_fixture.h"
#include "support/corpora.h"

#include "core/builder/builder.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace tarsivel::testing {

class CorpusTest : public SearchTest {
protected:
    // One dictionary (with line numbers) per {name, file under the corpora}.
    // Call after TARSIVEL_SKIP_WITHOUT_CORPORA().
    void buildDictionaries(std::initializer_list<std::pair<std::string, std::string>> texts) {
        mDDMod_OpenThisModule();
        for (const auto& [name, file] : texts) {
            NullBuildObserver log;
            ASSERT_EQ(mDDMod_MakeDicFromText(test::corporaDir() / file, folders.dictionaryFolder, name, log, {}, 0,
                                             true, false),
                      BuildOutcome::Built);
        }
        ASSERT_TRUE(rec.messages.empty());
    }
};

} // namespace tarsivel::testing
