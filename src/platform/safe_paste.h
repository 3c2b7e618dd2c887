#pragma once
// Outside data (clipboard, drops) for the program's text editors. Qt's text control reads the
// first format of whatever it is handed, so data that offers no format at all (an empty
// clipboard under some window systems) must never reach it. SafePaste<E> is E with that guard.

#include <QMimeData>

namespace SafePasteRules
{
// True when the data can be handed to a text control at all.
inline bool offersSomething(const QMimeData* source)
{
    return source && !source->formats().isEmpty();
}
} // namespace SafePasteRules

template <class Edit> class SafePaste : public Edit
{
public:
    using Edit::Edit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return SafePasteRules::offersSomething(source) && Edit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (SafePasteRules::offersSomething(source) && !this->isReadOnly())
            Edit::insertFromMimeData(source);
    }
};
