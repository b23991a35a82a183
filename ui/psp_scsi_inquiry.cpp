/*
 * Opens the disk node through the SCSI generic transport and sends one INQUIRY, writing the vendor
 * and product out only when both steps succeed.
 */
#include "ui/psp_scsi_inquiry.h"

#include "engine/scsi/scsi_inquiry.h"
#include "engine/scsi/sg_io_transport.h"

bool InquireScsiDevice(const std::string& disk_node, std::string* vendor, std::string* model)
{
    SgIoTransport transport(disk_node);
    if (!transport.ok())
        return false;
    ScsiIdentity identity;
    if (!scsi_inquire(transport, kPspInquiryTimeoutMs, &identity))
        return false;
    *vendor = identity.vendor;
    *model = identity.product;
    return true;
}
