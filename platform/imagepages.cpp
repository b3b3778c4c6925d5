/*
 * Finds the loaded image segment that holds the given bytes and has the kernel drop the pages over
 * them. ReleaseImagePages() passes a Search to dl_iterate_phdr(), which calls
 * findReadOnlySegment() for one loaded object after another until it returns 1 with the page range
 * filled in. Outside Linux the function is empty.
 */
#include "imagepages.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Search
{
    quintptr begin;
    quintptr end;
    quintptr firstPage = 0;
    quintptr endPage = 0;
};

int findReadOnlySegment(dl_phdr_info *info, size_t, void *data)
{
    auto *search = static_cast<Search *>(data);
    const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const auto down = [page](quintptr address) { return address & ~(page - 1); };
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        // A writable segment is passed over: dropping its private pages would lose what was
        // written to them.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
            continue;
        const quintptr start = info->dlpi_addr + segment.p_vaddr;
        const quintptr stop = start + segment.p_filesz;
        if (search->begin < start || search->end > stop)
            continue;
        // Pages partly outside the segment may hold data that is written.
        search->firstPage = qMax(down(search->begin), down(start + page - 1));
        // With 4096-byte pages, a segment from 0x4800 to 0x7a00 and bytes from 0x4900 to 0x7900
        // give firstPage 0x5000 and endPage 0x7000: both edge pages are left out.
        search->endPage = qMin(down(search->end + page - 1), down(stop));
        return 1;
    }
    return 0;
}

} // namespace

void ReleaseImagePages(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    Search search{reinterpret_cast<quintptr>(bytes.data()),
                  reinterpret_cast<quintptr>(bytes.data() + bytes.size())};
    if (dl_iterate_phdr(findReadOnlySegment, &search) && search.firstPage < search.endPage) {
        madvise(reinterpret_cast<void *>(search.firstPage), search.endPage - search.firstPage,
                MADV_DONTNEED);
    }
}

#else

void ReleaseImagePages(QByteArrayView) {}

#endif
