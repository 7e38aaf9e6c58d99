#pragma once

#include <mutex>
#include <optional>

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

// A model whose whole content is one property tree, read and replaced under
// a lock and archived without a key of its own. `Kind` names the class and
// writes the JSON; equality compares the trees as dictionaries (two absent
// trees are equal). Always valid.
template <typename Kind>
class ZEDEPropertyTreeModel : public ZEDESerializableObject {
public:
    const char* className() const override { return Kind::kClassName; }
    bool isEqual(const ZEDECoding& other) const override {
        const auto* model = dynamic_cast<const Kind*>(&other);
        return model && tree() == model->tree();
    }
    void encodeWithCoder(ZEDECoder& coder) const override {
        // Written from under the lock rather than from a copy: a log's trees
        // are archived at every save.
        std::lock_guard lock(mutex_);
        coder.encodePropertyTree(kWholeObjectKey, tree_);
    }
    void initWithCoder(ZEDEDecoder& coder) override { setTree(coder.decodePropertyTree(kWholeObjectKey)); }

protected:
    std::optional<ZEDEPropertyTree> tree() const {
        std::lock_guard lock(mutex_);
        return tree_;
    }
    void setTree(std::optional<ZEDEPropertyTree> tree) {
        std::lock_guard lock(mutex_);
        tree_ = std::move(tree);
    }

private:
    static constexpr const char kWholeObjectKey[] = "$value";

    mutable std::mutex mutex_;
    std::optional<ZEDEPropertyTree> tree_;
};

}  // namespace zedezedid
