#pragma once
// The store a program shows, chosen in its `main`: while a ShownStore lives,
// the control and the row lookups (listed_entry.h) work on it, and on
// nothing else; before one is made they see no store at all.
//
//   int main(...) {
//       const auto shown = quillet::host::ShownStore::ownHome();
//       ...
//   }

#include <memory>

namespace quillet::urlcache {
class UrlCacheStore;
}

namespace quillet::host {

class ShownStore {
public:
    // The stores of the home of the user who runs us (ownHome()).
    static ShownStore ownHome();
    // A store the caller made (another home, a fixture).
    explicit ShownStore(std::shared_ptr<urlcache::UrlCacheStore> store);
    ShownStore(ShownStore &&) noexcept;
    ShownStore &operator=(ShownStore &&) = delete;
    ShownStore(const ShownStore &) = delete;
    ShownStore &operator=(const ShownStore &) = delete;
    // Puts back the store that was shown before.
    ~ShownStore();

    urlcache::UrlCacheStore &store() const { return *m_store; }

private:
    std::shared_ptr<urlcache::UrlCacheStore> m_store;
    std::shared_ptr<urlcache::UrlCacheStore> m_previous;
    bool m_installed = true;
};

// For a host that chose no home (a program that only creates the control by
// its identifier): the control library calls this as it makes a control, and
// shows the user's own home, for good, when no store is shown yet.
void showOwnHomeUnlessChosen();

} // namespace quillet::host
