// SCSI generic (SG_IO) pass-through on Linux.
#include <cerrno>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "engine/scsi/sg_io_transport.h"

// A command counts as completed only when the status byte, host status, driver status and info
// flags all show success. The sense key is read only on CHECK CONDITION, so any other failure
// leaves it 0, and valid_bytes always stays 0 (unknown).
ScsiResult sg_io_result(const SgIoReply& reply)
{
    ScsiResult result;
    result.target_status = reply.status;
    result.completed = reply.status == kScsiStatusGood && reply.host_status == 0 &&
                       reply.driver_status == 0 && (reply.info & SG_INFO_OK_MASK) == SG_INFO_OK;
    if (reply.status == kScsiStatusCheckCondition)
        result.sense_key = scsi_sense_key(reply.sense, reply.sense_length);
    return result;
}

SgIoTransport::SgIoTransport(const std::string& device)
{
    // O_NONBLOCK lets the node open without waiting on the drive. On failure fd_ stays -1, ok() is
    // false and exec returns a result that is not completed.
    fd_ = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

SgIoTransport::~SgIoTransport()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ScsiResult SgIoTransport::exec(const uint8_t* cdb, int cdb_length, ScsiDirection direction,
                               uint8_t* buffer, uint32_t buffer_length, uint32_t timeout_ms)
{
    ScsiResult failed;
    // A CDB of SG_IO is at most 16 bytes, which is the size of the local copy below.
    if (fd_ < 0 || !cdb || cdb_length <= 0 || cdb_length > 16)
        return failed;
    uint8_t command[16] = {};
    for (int i = 0; i < cdb_length; ++i)
        command[i] = cdb[i];
    uint8_t sense[32] = {};
    sg_io_hdr_t header = {};
    header.interface_id = 'S';
    header.cmdp = command;
    header.cmd_len = uint8_t(cdb_length);
    header.sbp = sense;
    header.mx_sb_len = sizeof sense;
    header.dxferp = buffer;
    header.dxfer_len = buffer ? buffer_length : 0;
    header.dxfer_direction = direction == ScsiDirection::In    ? SG_DXFER_FROM_DEV
                             : direction == ScsiDirection::Out ? SG_DXFER_TO_DEV
                                                               : SG_DXFER_NONE;
    // With no buffer or zero length, no transfer direction is claimed, whatever the caller asked
    // for.
    if (header.dxfer_len == 0)
        header.dxfer_direction = SG_DXFER_NONE;
    // The driver aborts a command that takes longer and reports it through
    // the driver status, which makes it a failed try.
    header.timeout = timeout_ms;
    int done;
    // A signal interrupting the ioctl is retried, not treated as a failed command.
    do {
        done = ::ioctl(fd_, SG_IO, &header);
    } while (done < 0 && errno == EINTR);
    if (done < 0)
        return failed;
    SgIoReply reply;
    reply.status = header.status;
    reply.host_status = header.host_status;
    reply.driver_status = header.driver_status;
    reply.info = header.info;
    reply.sense = sense;
    // sb_len_wr is the number of sense bytes the driver wrote, at most the 32 offered by
    // mx_sb_len.
    reply.sense_length = header.sb_len_wr;
    return sg_io_result(reply);
}
